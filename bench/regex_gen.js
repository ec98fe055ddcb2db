// Writes the inputs of the regex benchmark (default about 10 MB each):
//   OUT_DIR/regex_doc.md     a Markdown document with every construct the
//                            markdown tool converts (headings, emphasis,
//                            code spans, list items, links, rules, quotes,
//                            blank lines), non-ASCII and astral text;
//   OUT_DIR/regex_input.txt  "/\d{3}-\d{4}/g " and a text of words with
//                            telephone numbers sprinkled in, for the regex
//                            tool's global matching.
// Usage: node regex_gen.js OUT_DIR [MEGABYTES]
'use strict';
const fs = require('fs');
const path = require('path');

const outDir = process.argv[2];
const megabytes = Number(process.argv[3] || 10);
if (!outDir) {
  console.error('usage: node regex_gen.js OUT_DIR [MEGABYTES]');
  process.exit(2);
}
const target = megabytes * 1024 * 1024;

// A fixed generator, so that every run times the same text.
let seed = 0x1b873593;
const next = () => {
  seed ^= seed << 13; seed >>>= 0;
  seed ^= seed >>> 17;
  seed ^= seed << 5; seed >>>= 0;
  return seed;
};
const pick = list => list[next() % list.length];

const words = ['alpha', 'beta', 'gamma', 'delta', 'regex', 'launcher', 'token', 'value',
  'naïve', 'café', 'über', 'emoji😀', 'data', 'query', 'x', 'lorem', 'ipsum', '42'];
const phrase = n => Array.from({ length: n }, () => pick(words)).join(' ');

function markdownLine() {
  switch (next() % 14) {
    case 0: return '# ' + phrase(3);
    case 1: return '## ' + phrase(4);
    case 2: return '### ' + phrase(2);
    case 3: return '- ' + phrase(5) + ' **' + phrase(2) + '**';
    case 4: return (1 + next() % 20) + '. ' + phrase(4);
    case 5: return '> ' + phrase(6);
    case 6: return '---';
    case 7: return '';
    case 8: return phrase(5) + ' `' + phrase(2) + '` and *' + phrase(1) + '*';
    case 9: return 'See [' + phrase(2) + '](https://example.com/' + pick(words) + ') ' + phrase(3);
    case 10: return '![image](pic' + next() % 100 + '.png) ' + phrase(2);
    default: return phrase(8 + next() % 8);
  }
}

function phoneText() {
  const parts = [];
  for (let i = 0; i < 6; i++) {
    parts.push(next() % 4 === 0
      ? String(100 + next() % 900) + '-' + String(1000 + next() % 9000)
      : pick(words));
  }
  return parts.join(' ');
}

function write(file, prefix, line) {
  const chunks = [prefix];
  let size = prefix.length;
  while (size < target) {
    const text = line() + '\n';
    chunks.push(text);
    size += text.length;
  }
  fs.writeFileSync(path.join(outDir, file), chunks.join(''));
}

fs.mkdirSync(outDir, { recursive: true });
write('regex_doc.md', '', markdownLine);
write('regex_input.txt', '/\\d{3}-\\d{4}/g ', phoneText);
