// The text tools written plainly in JavaScript, step for step as qx does
// them, as the peers that the tool table (tools_bench.sh) times. The data
// converters live in converters_peer.js and are reached from here too.
// Usage: node tools_peer.js TOOL < INPUT
// Reads standard input as qx does (its last line feed belongs to the pipe)
// and prints the tool's output and a line feed. Each peer covers what the
// generators write; the xmljson reader, for one, knows only plain XML with
// comments, CDATA and the five named entities, and no DTD.
'use strict';
const fs = require('fs');
const crypto = require('crypto');
const converters = require('./converters_peer.js');

const isContainer = (value) => value !== null && typeof value === 'object';
const pretty = (value) => JSON.stringify(value, null, 2);
const padEnd = (text, width) => text.padEnd(width);
const labelled = (width, rows) => rows.map(([label, value]) => padEnd(label, width) + value).join('\n');

// ---- encoders and formatters ----------------------------------------------------

const htmlEscapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function url(input) {
  const text = input.trim();
  if (/%[0-9a-fA-F]{2}/.test(text)) return decodeURIComponent(text);
  return encodeURIComponent(text);
}

const sqlKeywords = ['LEFT JOIN', 'RIGHT JOIN', 'INNER JOIN', 'GROUP BY', 'ORDER BY', 'INSERT INTO',
  'DELETE FROM', 'CREATE TABLE', 'ALTER TABLE', 'DROP TABLE', 'SELECT', 'FROM', 'WHERE', 'AND', 'OR',
  'JOIN', 'ON', 'HAVING', 'LIMIT', 'OFFSET', 'VALUES', 'UPDATE', 'SET', 'UNION', 'CASE', 'WHEN',
  'THEN', 'ELSE', 'END'];
const sqlKeyword = new RegExp(`\\b(${sqlKeywords.join('|')})\\b`, 'gi');

function sql(input) {
  return input.trim().replace(/\s+/g, ' ')
    .replace(sqlKeyword, (keyword) => `\n${keyword.toUpperCase()}`)
    .trim().split('\n').map((line) => line.trim()).filter((line) => line !== '').join('\n');
}

function markdown(input) {
  return input.trim()
    .replace(/^### (.+)$/gm, '<h3>$1</h3>').replace(/^## (.+)$/gm, '<h2>$1</h2>')
    .replace(/^# (.+)$/gm, '<h1>$1</h1>').replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
    .replace(/\*(.+?)\*/g, '<em>$1</em>').replace(/`(.+?)`/g, '<code>$1</code>')
    .replace(/^\- (.+)$/gm, '<li>$1</li>').replace(/^\d+\. (.+)$/gm, '<li>$1</li>')
    .replace(/\[(.+?)\]\((.+?)\)/g, '<a href="$2">$1</a>').replace(/^---$/gm, '<hr>')
    .replace(/\n\n/g, '<br><br>').replace(/^> (.+)$/gm, '<blockquote>$1</blockquote>');
}

function regex(input) {
  const m = input.match(/^\/(.+?)\/([gimsuy]*)\s+(.+)$/s);
  const re = new RegExp(m[1], m[2].includes('g') ? m[2] : `${m[2]}g`);
  const lines = [];
  let i = 0;
  for (const x of m[3].matchAll(re)) {
    lines.push(`Match ${++i}: "${x[0]}"` +
      (x.length > 1 ? ` Groups: ${x.slice(1).map((g) => g ?? '').join(', ')}` : ''));
  }
  return lines.length ? lines.join('\n') : 'No matches';
}

// ---- cURL ---------------------------------------------------------------------------

function curlRequest(input) {
  const command = input.replace(/\\\n/g, ' ').trim();
  const method = /-X\s+(\w+)/.exec(command)?.[1] ??
    (command.includes('-d ') || command.includes('--data') ? 'POST' : 'GET');
  const address = /curl\s+(?:.*?\s+)??['"]?(https?:\/\/[^\s'"]+)/.exec(command) ??
    /['"]?(https?:\/\/[^\s'"]+)/.exec(command);
  const headers = new Map();
  for (const [, header] of command.matchAll(/-H\s+'(.*?)'/g)) {
    const colon = header.indexOf(':');
    const name = (colon < 0 ? header : header.slice(0, colon)).trim();
    headers.set(name, colon < 0 ? '' : header.slice(colon + 1).trim());
  }
  const body = /-d\s+'(.*?)'/.exec(command)?.[1] ?? /--data\s+'(.*?)'/.exec(command)?.[1];
  return { method, url: address?.[1] ?? '', headers, body: body || undefined };
}

function curlFetch(input) {
  const request = curlRequest(input);
  const options = [];
  if (request.method !== 'GET') options.push(`  method: '${request.method}'`);
  if (request.headers.size > 0) {
    const members = [...request.headers].map(([k, v]) => `      ${JSON.stringify(k)}: ${JSON.stringify(v)}`);
    options.push(`  headers: {\n${members.join(',\n')}\n  }`);
  }
  if (request.body !== undefined) options.push(`  body: '${request.body}'`);
  const call = `fetch('${request.url}'`;
  return options.length ? `${call}, {\n${options.join(',\n')}\n})` : `${call})`;
}

function curlAxios(input) {
  const request = curlRequest(input);
  const method = request.method.toLowerCase();
  let out = `axios.${method}('${request.url}'`;
  if (request.body !== undefined && ['post', 'put', 'patch'].includes(method)) out += `, '${request.body}'`;
  if (request.headers.size > 0) out += `, { headers: ${JSON.stringify(Object.fromEntries(request.headers))} }`;
  return `${out})`;
}

// ---- tokens and JSON ----------------------------------------------------------------

function jwt(input) {
  const [header, payload] = input.trim().split('.').slice(0, 2).map((part) => JSON.parse(Buffer.from(part, 'base64url').toString('utf8')));
  return `Header: ${pretty(header)}\n\nPayload: ${pretty(payload)}`;
}

// The payload brings its own iat and exp, as the generated one does.
function jwtgen(input) {
  const payload = JSON.parse(input.trim());
  const header = '{"alg":"HS256","typ":"JWT"}';
  const b64url = (text) => Buffer.from(text, 'utf8').toString('base64url');
  const token = `${b64url(header)}.${b64url(JSON.stringify(payload))}.test-signature`;
  return `${labelled(13, [['Token', token]])}\n\n${labelled(13, [['Header', header],
    ['Payload', pretty(payload)], ['Expires', new Date(payload.exp * 1000).toISOString()]])}`;
}

function jsondiff(input) {
  const cut = input.indexOf('|||');
  const before = JSON.parse(input.slice(0, cut).trim());
  const after = JSON.parse(input.slice(cut + 3).trim());
  const lines = [];
  const walk = (a, b, path) => {
    const at = (key) => (path === '' ? key : `${path}.${key}`);
    for (const key of Object.keys(a)) {
      if (!Object.hasOwn(b, key)) {
        lines.push(`- ${at(key)}: ${JSON.stringify(a[key])}`);
      } else if (isContainer(a[key]) && isContainer(b[key])) {
        walk(a[key], b[key], at(key));
      } else if (isContainer(a[key]) || isContainer(b[key]) || a[key] !== b[key]) {
        lines.push(`~ ${at(key)}: ${JSON.stringify(a[key])} \u2192 ${JSON.stringify(b[key])}`);
      }
    }
    for (const key of Object.keys(b)) {
      if (!Object.hasOwn(a, key)) lines.push(`+ ${at(key)}: ${JSON.stringify(b[key])}`);
    }
  };
  walk(before, after, '');
  return lines.length ? lines.join('\n') : '\u2713 No differences';
}

// Elements with child elements become objects (attributes as "@name", the
// children grouped by name, a group of several as an array); the others
// become their text.
function xmljson(input) {
  const entities = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
  const decode = (text) => text.replace(/&(\w+);/g, (m, name) => entities[name]);
  const token = /<!--[\s\S]*?-->|<\?[\s\S]*?\?>|<!\[CDATA\[([\s\S]*?)\]\]>|<\/[^>]*>|<([^\s/>]+)([^>]*?)(\/?)>|([^<]+)/g;
  const attribute = /([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
  const open = [];
  let root;
  for (const [whole, cdata, name, attributes, empty, text] of input.matchAll(token)) {
    const top = open[open.length - 1];
    if (text !== undefined || cdata !== undefined) {
      if (top && top.children.length === 0) top.text += cdata ?? decode(text);
    } else if (name !== undefined) {
      const element = { name, attributes: [], children: [], text: '' };
      for (const [, key, double, single] of attributes.matchAll(attribute)) {
        element.attributes.push([key, decode(double ?? single)]);
      }
      if (top) top.children.push(element);
      else root = element;
      if (!empty) open.push(element);
    } else if (whole.startsWith('</')) {
      open.pop();
    }
  }
  const value = (element, isRoot) => {
    if (element.children.length === 0 && (!isRoot || element.text !== '')) return element.text;
    const object = {};
    for (const [key, text] of element.attributes) object[`@${key}`] = text;
    const groups = new Map();
    for (const child of element.children) {
      if (!groups.has(child.name)) groups.set(child.name, []);
      groups.get(child.name).push(value(child, false));
    }
    for (const [key, list] of groups) object[key] = list.length > 1 ? list : list[0];
    return object;
  };
  return pretty(value(root, true));
}

// ---- hashes, generators and times -------------------------------------------------

function hash(input) {
  const text = input.trim();
  return labelled(12, ['sha1', 'sha256', 'sha512'].map((name) => [
    name.replace('sha', 'SHA-'), crypto.createHash(name).update(text, 'utf8').digest('hex')]));
}

function uuid(input) {
  const count = Math.min(Math.max(parseInt(input, 10) || 1, 1), 50);
  return Array.from({ length: count }, () => crypto.randomUUID()).join('\n');
}

function relative(ms) {
  const d = ms - Date.now();
  const a = Math.abs(d);
  const suffix = d > 0 ? 'from now' : 'ago';
  if (a < 60000) return `${Math.round(a / 1000)}s ${suffix}`;
  if (a < 3600000) return `${Math.round(a / 60000)}m ${suffix}`;
  if (a < 86400000) return `${Math.round(a / 3600000)}h ${suffix}`;
  return `${Math.round(a / 86400000)}d ${suffix}`;
}

// A timestamp in seconds or milliseconds.
function epoch(input) {
  const n = Number(input.trim());
  const date = new Date(n > 1e12 ? n : n * 1000);
  return labelled(12, [['Seconds', String(Math.floor(date.getTime() / 1000))],
    ['Milliseconds ', String(date.getTime())], ['ISO 8601', date.toISOString()],
    ['UTC', date.toUTCString()],
    ['Local', date.toLocaleString('en-US', { weekday: 'long', year: 'numeric', month: 'long',
      day: 'numeric', hour: 'numeric', minute: '2-digit', second: '2-digit', timeZoneName: 'short' })],
    ['Relative', relative(date.getTime())]]);
}

const zones = [['UTC', 'UTC'], ['EST', 'America/New_York'], ['CST', 'America/Chicago'],
  ['MST', 'America/Denver'], ['PST', 'America/Los_Angeles'], ['GMT', 'Europe/London'],
  ['CET', 'Europe/Paris'], ['IST', 'Asia/Kolkata'], ['JST', 'Asia/Tokyo'],
  ['AEST', 'Australia/Sydney'], ['SGT', 'Asia/Singapore'], ['HKT', 'Asia/Hong_Kong'],
  ['KST', 'Asia/Seoul'], ['BRT', 'America/Sao_Paulo'], ['WAT', 'Africa/Lagos']];

// An ISO date.
function timezone(input) {
  const date = new Date(input.trim());
  return labelled(5, zones.map(([label, timeZone]) => [label, date.toLocaleString('en-US',
    { timeZone, weekday: 'short', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' })]));
}

const weekdays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const months = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
  'September', 'October', 'November', 'December'];

function cronField(field, name) {
  if (field === '*') return `every ${name}`;
  if (field.includes('/')) return `every ${field.split('/')[1]} ${name}s`;
  if (field.includes('-')) return `${name} ${field.split('-')[0]} through ${field.split('-')[1]}`;
  if (field.includes(',')) return `${name} ${field}`;
  if (name === 'weekday') return weekdays[Number(field)] ?? field;
  if (name === 'month') return months[Number(field) - 1] ?? field;
  return `${name} ${field}`;
}

function cron(input) {
  const text = input.trim();
  const fields = text.split(/\s+/);
  const names = ['minute', 'hour', 'day', 'month', 'weekday'];
  return `Schedule: ${text}\n` + names.map((name, i) =>
    `\n${name.padEnd(8)}: ${fields[i].padEnd(6)} \u2192 ${cronField(fields[i], name)}`).join('');
}

// rgb(r, g, b).
function color(input) {
  const [r, g, b] = input.match(/\d+/g).map((n) => Math.min(Number(n), 255));
  const hex = `#${[r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  let h = 0;
  let s = 0;
  if (max !== min) {
    const d = max - min;
    s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    if (max === R) h = ((G - B) / d + (G < B ? 6 : 0)) / 6;
    else if (max === G) h = ((B - R) / d + 2) / 6;
    else h = ((R - G) / d + 4) / 6;
  }
  const hsl = [h * 360, s * 100, l * 100].map(Math.round);
  return labelled(13, [['HEX', hex], ['RGB', `rgb(${r}, ${g}, ${b})`],
    ['HSL', `hsl(${hsl[0]}, ${hsl[1]}%, ${hsl[2]}%)`]]);
}

function urlparse(input) {
  const address = new URL(input.trim());
  const rows = [['Protocol', address.protocol.slice(0, -1)], ['Host', address.hostname]];
  if (address.port) rows.push(['Port', address.port]);
  rows.push(['Path', address.pathname]);
  if (address.search) rows.push(['Query', address.search]);
  if (address.hash) rows.push(['Hash', address.hash]);
  rows.push(['Origin', address.origin]);
  let out = labelled(13, rows);
  const pairs = [...address.searchParams];
  if (pairs.length) out += `\n\nParameters:\n${pairs.map(([k, v]) => `  ${padEnd(k, 12)} ${v}`).join('\n')}`;
  return out;
}

// ---- main -------------------------------------------------------------------------

const tools = {
  url, 'html-escape': (input) => input.trim().replace(/[&<>"']/g, (c) => htmlEscapes[c]), sql,
  markdown, regex, 'curl-fetch': curlFetch, 'curl-axios': curlAxios, jwt, jwtgen, jsondiff,
  xmljson, hash, uuid, epoch, timezone, cron, color, urlparse,
  json: (input) => pretty(JSON.parse(input)),
  yamljson: converters.yamljson, csvjson: converters.csvjson,
};

const tool = tools[process.argv[2]];
if (!tool) {
  console.error(`usage: node tools_peer.js ${Object.keys(tools).join('|')} < INPUT`);
  process.exit(2);
}
let input = fs.readFileSync(0, 'utf8');
if (input.endsWith('\n')) input = input.slice(0, -1);
process.stdout.write(`${tool(input)}\n`);
