// Writes the inputs of the tool table (tools_bench.sh) that the other
// generators do not make, each of about the given size:
//   text      lines of ASCII words with the characters the encoders change
//             (spaces, & < > " ' / ? =), but no "%" and no "&name;"
//   urlenc    SOURCE (a text) percent-encoded, for the url tool to decode
//   sql       statements of every clause the sql tool breaks at, in mixed
//             letter case and spacing
//   curl      a cURL command over continued lines: a method, an address,
//             many headers and a large JSON body
//   urlparse  an address with a port, a path, a long query and a fragment
//   diff      two texts of the same lines, every 40th changed in the second,
//             joined by "|||"
//   jwt       a token whose payload holds the JSON document SOURCE
//   jwtgen    SOURCE as the records of a payload with fixed iat and exp
//   jsondiff  SOURCE and a copy with changed, removed and added members,
//             joined by "|||"
// Usage: node tools_gen.js KIND OUT_FILE [MEGABYTES] [SOURCE]
'use strict';
const fs = require('fs');

const [kind, out, size, source] = process.argv.slice(2);
const megabytes = Number(size || 10);
const target = megabytes * 1024 * 1024;

const { next, pick, int } = require('./fixed_random.js').fixedRandom(0x9e3779b9);

const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'theta', 'kappa', 'lambda',
  'sigma', 'omega', 'north', 'south', 'river', 'stone', 'cloud', 'maple', 'cedar', 'ember'];
const marks = [' & ', ' <b> ', ' </b> ', ' "q" ', " it's ", ' a/b ', ' x?y=z ', ', ', '. '];

function textLine() {
  let line = pick(words);
  for (let n = 4 + int(10); n > 0; n--) line += next() < 0.2 ? pick(marks) + pick(words) : ' ' + pick(words);
  return line;
}

// Lines until about `bytes`, joined by line feeds, with no final one.
function lines(make, bytes = target) {
  const parts = [];
  let length = 0;
  for (let i = 0; length < bytes; i++) {
    const line = make(i);
    parts.push(line);
    length += line.length + 1;
  }
  return parts.join('\n');
}

const b64url = (text) => Buffer.from(text, 'utf8').toString('base64url');
const readSource = () => {
  if (!source) throw new Error(`${kind} needs a SOURCE file`);
  return fs.readFileSync(source, 'utf8').trim();
};

const sqlTemplates = [
  (t, c) => `select ${c}, name  from ${t} where ${c} > ${int(999)} and  status = 'open' or flag = 1 order by name limit 10 offset ${int(99)};`,
  (t, c) => `SELECT a.${c}, b.total FROM ${t} a LEFT JOIN orders b ON a.id = b.user_id WHERE b.total < ${int(500)} GROUP BY a.${c} HAVING count(*) > 2;`,
  (t, c) => `insert into ${t} (${c}, note) values (${int(9999)}, 'joined via left join');`,
  (t, c) => `update ${t} set ${c} = case when ${c} > 10 then 0 else ${c} end where id = ${int(99999)};`,
  (t, c) => `delete from ${t} where ${c} in (select ${c} from archive inner join logs on logs.k = archive.k);`,
  (t, c) => `Create Table ${t}_copy (${c} int, order_id int); Drop Table ${t}_old; select 1 union select 2;`,
];

function sql() {
  return lines(() => {
    const table = `${pick(words)}_${int(100)}`;
    return pick(sqlTemplates)(table, `${pick(words)}_id`);
  });
}

function curl() {
  const parts = ["curl -X POST 'https://api.example.com/v1/items?page=2'"];
  let length = parts[0].length;
  for (let i = 0; length < target / 5; i++) {
    const header = `  -H 'X-Trace-${i}: ${pick(words)} ${int(1e6)}'`;
    parts.push(header);
    length += header.length + 3;
  }
  const records = [];
  let bodyLength = 0;
  for (let i = 0; length + bodyLength < target; i++) {
    const record = `{"id":${i},"name":"${pick(words)} ${pick(words)}","tags":["${pick(words)}"],"n":${int(1e6)}}`;
    records.push(record);
    bodyLength += record.length + 1;
  }
  parts.push(`  -d '[${records.join(',')}]'`);
  return parts.join(' \\\n');
}

function urlparse() {
  const pairs = [];
  let length = 0;
  for (let i = 0; length < target; i++) {
    const pair = `${pick(words)}${i}=${pick(words)}+${int(1e6)}`;
    pairs.push(pair);
    length += pair.length + 1;
  }
  return `https://search.example.com:8443/api/v1/find?${pairs.join('&')}#results`;
}

function diff() {
  const old = lines(textLine, target / 2).split('\n');
  const changed = old.map((line, i) => (i % 40 === 7 ? `${line} (edited ${i})` : line));
  return `${old.join('\n')}\n|||\n${changed.join('\n')}`;
}

function jsondiff() {
  const before = readSource();
  let n = 0;
  // Text edits that keep the document valid: every tenth score changes,
  // every third null note is renamed (one member gone, one added) and every
  // fourth "active" flips.
  const after = before
    .replace(/"score":(-?\d+)/g, (m, v) => (++n % 10 === 0 ? `"score":${Number(v) + 1}` : m))
    .replace(/"note":null/g, (m) => (++n % 3 === 0 ? '"memo":null' : m))
    .replace(/"active":true/g, (m) => (++n % 4 === 0 ? '"active":false' : m));
  return `${before}\n|||\n${after}`;
}

const kinds = {
  text: () => lines(textLine),
  urlenc: () => encodeURIComponent(readSource()),
  sql,
  curl,
  urlparse,
  diff,
  jwt: () => `${b64url('{"alg":"HS256","typ":"JWT"}')}.${b64url(`{"sub":"bench","iat":1700000000,"exp":1700007200,"records":${readSource()}}`)}.c2lnbmF0dXJl`,
  jwtgen: () => `{"sub":"bench","iat":1700000000,"exp":1700007200,"records":${readSource()}}`,
  jsondiff,
};

if (!kinds[kind] || !out) {
  console.error(`usage: node tools_gen.js ${Object.keys(kinds).join('|')} OUT_FILE [MEGABYTES] [SOURCE]`);
  process.exit(2);
}
fs.writeFileSync(out, kinds[kind]());
