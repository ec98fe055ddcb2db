// Writes the inputs of the converter benchmark, of about the given size:
//   csv   a header and rows: quoted and padded cells, empty and short rows,
//         carriage returns, non-ASCII text
//   yaml  records of nested members, "- " lists at and under their key,
//         comments, quoted scalars, numbers, array-index keys
//   json  an array of flat records with a nested object and an array each,
//         for both JSON -> CSV and JSON -> YAML
//   xml   a catalogue of items with namespaced attributes, repeated
//         children, entities, CDATA and comments
// Usage: node converters_gen.js KIND OUT_FILE [MEGABYTES]
'use strict';
const fs = require('fs');

const [kind, out, size] = process.argv.slice(2);
const megabytes = Number(size || 50);
if (!['csv', 'yaml', 'json', 'xml'].includes(kind) || !out) {
  console.error('usage: node converters_gen.js csv|yaml|json|xml OUT_FILE [MEGABYTES]');
  process.exit(2);
}

const { next, pick, int } = require('./fixed_random.js').fixedRandom(0x9e3779b9);

const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'José', 'Zürich', 'naïve', 'café',
  'Ελληνικά', 'русский', '日本語', 'emoji 😀', 'plain words here', 'x'];
const cities = ['Berlin', 'Zürich', 'São Paulo', 'Tōkyō', 'Lagos', 'Reykjavík', 'Austin'];

function csvRow(i) {
  const cells = [String(i), pick(words), `u${i}@example.com`, pick(cities),
    (next() * 1000).toFixed(int(4)), pick(['', 'ok', ' padded ', '"quoted"', 'say ""hi""'])];
  if (i % 97 === 0) cells.length = 3;  // a short row
  if (i % 89 === 0) cells.push('extra');  // an extra cell
  if (i % 5 === 0) cells[1] = `"${cells[1]}"`;
  return cells.join(',') + (i % 7 === 0 ? '\r' : '');
}

function yamlRecord(i) {
  const lines = [];
  if (i % 10 === 0) lines.push(`# record ${i}`);
  lines.push(`user${i}:`);
  lines.push(`  name: ${pick(words)} ${i}`);
  lines.push(`  email: "u${i}@example.com"`);
  lines.push(`  age: ${int(90)}`);
  lines.push(`  score: ${int(1000)}.${int(100)}`);
  lines.push(`  active: ${pick(['true', 'false', 'yes', 'null'])}`);
  lines.push(`  time: ${int(24)}:${10 + int(50)}`);
  lines.push(`  note: ${pick(['plain # not a comment', "'single'", '-12', '007', '1e3', '[a, b]'])}`);
  if (i % 3 === 0) {
    lines.push('  tags:');
    for (let k = 0; k < 3; k++) lines.push(`    - ${pick(words)}`);
  } else {
    lines.push('  tags:');
    for (let k = 0; k < 2; k++) lines.push(`  - ${pick(words)}`);
  }
  lines.push('  address:');
  lines.push(`    city: ${pick(cities)}`);
  lines.push(`    zip: '${10000 + int(89999)}'`);
  if (i % 4 === 0) lines.push(`    ${int(100)}: numbered`);
  lines.push('  bio: |');
  lines.push('    a block line without a colon');
  return lines.join('\n');
}

function jsonRecord(i) {
  return {
    id: i,
    name: `${pick(words)} ${i}`,
    email: `u${i}@example.com`,
    score: Math.round(next() * 1e6) / 100,
    active: next() < 0.5,
    note: pick([null, 'say "hi"', 'a,b', '', 'line\nbreak']),
    address: { city: pick(cities), zip: String(10000 + int(89999)) },
    tags: [pick(words), pick(words)],
  };
}

function xmlItem(i) {
  const tags = Array.from({ length: 1 + int(3) }, () => `<tag>${pick(words)}</tag>`).join('');
  return `  <item id="${i}" x:kind="${pick(['a', 'b'])}" xmlns:y="urn:y${i % 3}">` +
    `<name>${pick(words)} &amp; ${i}</name><price cur="EUR">${int(1000)}.${int(100)}</price>${tags}` +
    `<desc><![CDATA[<b>${pick(words)}</b>]]> &lt;${i}&gt;</desc><!-- c -->` +
    `<y:extra>${pick(cities)}</y:extra><empty/></item>`;
}

const target = megabytes * 1024 * 1024;
const fd = fs.openSync(out, 'w');
let written = 0;
const write = (text) => {
  fs.writeSync(fd, text);
  written += Buffer.byteLength(text);
};
let chunk = [];
const flush = () => {
  write(chunk.join(''));
  chunk = [];
};

if (kind === 'csv') {
  write('id, name ,email,"city",score,note\n');
  for (let i = 0; written < target; i++) {
    chunk.push(csvRow(i), '\n');
    if (chunk.length > 2000) flush();
  }
} else if (kind === 'yaml') {
  write('# generated\nversion: 1.2\n');
  for (let i = 0; written < target; i++) {
    chunk.push(yamlRecord(i), '\n');
    if (chunk.length > 500) flush();
  }
} else if (kind === 'json') {
  write('[');
  for (let i = 0; written < target; i++) {
    chunk.push(i === 0 ? '\n' : ',\n', JSON.stringify(jsonRecord(i)));
    if (chunk.length > 2000) flush();
  }
  chunk.push('\n]');
} else {
  write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog xmlns:x="urn:x" version="1">\n');
  for (let i = 0; written < target; i++) {
    chunk.push(xmlItem(i), '\n');
    if (chunk.length > 2000) flush();
  }
  chunk.push('</catalog>\n');
}
flush();
fs.closeSync(fd);
