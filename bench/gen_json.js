// Writes a JSON document of about the given size (default 50 MB) for the json
// benchmark: an array of records with nested objects and arrays, escapes of
// every kind, non-ASCII and astral text, and numbers in every form that the
// pretty form normalises (1.0, 1e2, -0, 1e21, 1e-7, long integers). Most of
// it is compact, every fifth record is laid out with white space, and a few
// objects hold array-index keys out of order or a repeated key. (No lone
// surrogate escapes: jq, one of the programs timed, refuses them.)
// Usage: node gen_json.js OUT_FILE [MEGABYTES]
'use strict';
const fs = require('fs');

const out = process.argv[2];
const megabytes = Number(process.argv[3] || 50);
if (!out) {
  console.error('usage: node gen_json.js OUT_FILE [MEGABYTES]');
  process.exit(2);
}

const { next, pick, int } = require('./fixed_random.js').fixedRandom(0x2545f491);

const words = ['alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta', 'iota',
  'kappa', 'lambda', 'mu', 'José', 'Ñandú', 'Zürich', 'naïve', 'café', 'Ελληνικά', 'русский',
  '日本語', 'テキスト', '한국어', 'العربية', 'emoji 😀', '🚀 launch', '𝄞 clef'];
const escapes = ['\\n', '\\t', '\\"', '\\\\', '\\/', '\\u0041', '\\u00e9', '\\u20ac',
  '\\ud83d\\ude00', '\\u001f', '\\r', '\\b', '\\f'];
const numbers = ['0', '-0', '1', '-1', '42', '1.0', '1e2', '1E+2', '2.50', '-0.0', '0.1',
  '3.14159', '-2.718281828459045', '1e21', '1e-7', '0.000001', '123456789012345',
  '12345678901234567890', '9007199254740993', '6.02214076e23', '1.7976931348623157e308',
  '5e-324', '1e400', '-1e400', '0.30000000000000004', '100', '255', '65535'];

function text() {
  let s = '';
  const n = 1 + int(5);
  for (let i = 0; i < n; i++) {
    if (i > 0) s += ' ';
    s += next() < 0.15 ? pick(escapes) : pick(words);
  }
  return '"' + s + '"';
}

function number() {
  return next() < 0.5 ? String(int(1000000)) : pick(numbers);
}

function record(id) {
  const tags = [];
  for (let i = int(6); i > 0; i--) tags.push(text());
  const matrix = [];
  for (let i = int(4); i > 0; i--) matrix.push('[' + [number(), number(), number()].join(',') + ']');
  const parts = [
    `"id":${id}`,
    `"name":${text()}`,
    `"active":${next() < 0.5}`,
    `"score":${number()}`,
    `"ratio":${(next() * 100).toFixed(int(6))}`,
    `"tags":[${tags.join(',')}]`,
    `"matrix":[${matrix.join(',')}]`,
    `"owner":{"login":${text()},"email":"user${id}@example.com","site":"https:\\/\\/example.com\\/u\\/${id}"}`,
    `"note":${next() < 0.2 ? 'null' : text()}`,
  ];
  if (id % 7 === 0) parts.push('"10":"ten","2":"two","0":"zero"');  // index keys after named keys
  if (id % 11 === 0) parts.push('"name":"renamed"');  // a repeated key
  const body = '{' + parts.join(',') + '}';
  if (id % 5 !== 0) return body;
  // Every fifth record spread over lines, as a hand-edited file would be.
  return body.replace(/,"/g, ',\n    "').replace(/^\{/, '{\n    ').replace(/\}$/, '\n  }');
}

const target = megabytes * 1024 * 1024;
const fd = fs.openSync(out, 'w');
let written = 0;
let chunk = '[';
for (let id = 0; written + chunk.length < target; id++) {
  chunk += (id > 0 ? ',' : '') + record(id);
  if (chunk.length > 1 << 20) {
    written += fs.writeSync(fd, chunk);
    chunk = '';
  }
}
fs.writeSync(fd, chunk + ']\n');
fs.closeSync(fd);
