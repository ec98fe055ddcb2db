// The yamljson and csvjson conversions written plainly in JavaScript, step
// for step as qx does them, as the peer that the converter benchmark times.
// Usage: node converters_peer.js yamljson|csvjson < INPUT
// Prints the output and a line feed (as qx does), or the error on stderr.
// Unlike qx it sets no limit on the size of its output, and its YAML reading
// keeps JavaScript's special keys (__proto__) special.
'use strict';
const fs = require('fs');

class Failure extends Error {}

// ---- yamljson ------------------------------------------------------------------

function scalarValue(text) {
  if (text === 'true') return true;
  if (text === 'false') return false;
  if (text === 'null') return null;
  if (/^-?\d+$/.test(text) || /^-?\d+\.\d+$/.test(text)) return Number(text);
  return text.replace(/^["']/, '').replace(/["']$/, '');
}

function readYaml(text) {
  const root = {};
  const stack = [{ object: root, indentation: -1 }];
  for (const line of text.split('\n')) {
    const s = line.trim();
    if (s === '' || s.startsWith('#')) continue;
    const indentation = line.length - line.trimStart().length;
    while (stack.length > 1 && stack[stack.length - 1].indentation >= indentation) stack.pop();
    const top = stack[stack.length - 1];
    const current = top.object;
    if (s.startsWith('- ')) {
      const keys = Object.keys(current);
      let owner;
      let key;
      if (keys.length > 0) {
        owner = current;
        key = keys[keys.length - 1];
      } else if (top.parent) {
        owner = top.parent;
        key = top.key;
      } else {
        continue;  // no key owns the item
      }
      if (!Array.isArray(owner[key])) owner[key] = [];
      owner[key].push(scalarValue(s.slice(2).trim()));
      continue;
    }
    const colon = s.indexOf(':');
    if (colon < 0) continue;
    const key = s.slice(0, colon).trim();
    const value = s.slice(colon + 1).trim();
    if (value === '' || value === '|' || value === '>') {
      current[key] = {};
      stack.push({ object: current[key], indentation, key, parent: current });
    } else {
      current[key] = scalarValue(value);
    }
  }
  return root;
}

const scalarText = (value) => (value === null ? 'null' : String(value));
const isContainer = (value) => value !== null && typeof value === 'object';

function writeYaml(value, depth = 0) {
  const indent = '  '.repeat(depth);
  if (Array.isArray(value)) {
    return value.map((element) => (isContainer(element)
      ? `${indent}- \n${writeYaml(element, depth + 1)}`
      : `${indent}- ${scalarText(element)}`)).join('\n');
  }
  if (isContainer(value)) {
    return Object.entries(value).map(([key, member]) => (isContainer(member)
      ? `${indent}${key}:\n${writeYaml(member, depth + 1)}`
      : `${indent}${key}: ${scalarText(member)}`)).join('\n');
  }
  return scalarText(value);
}

function yamljson(input) {
  const text = input.trim();
  if (/^[{[]/.test(text) && /[}\]]$/.test(text)) {
    let value;
    let isJson = true;
    try {
      value = JSON.parse(text);
    } catch {
      isJson = false;
    }
    if (isJson) return writeYaml(value);
  }
  return JSON.stringify(readYaml(text), null, 2);
}

// ---- csvjson -------------------------------------------------------------------

const cleanCell = (cell) => cell.trim().replace(/^"/, '').replace(/"$/, '');

function csvCell(row, column) {
  const value = isContainer(row) ? row[column] : undefined;
  const text = value === undefined || value === null ? ''
    : isContainer(value) ? JSON.stringify(value) : String(value);
  return `"${text.replace(/"/g, '""')}"`;
}

function csvjson(input) {
  const text = input.trim();
  if (text.startsWith('[')) {
    let rows;
    try {
      rows = JSON.parse(text);
    } catch (e) {
      throw new Failure(`Invalid JSON: ${e.message}`);
    }
    if (!Array.isArray(rows) || rows.length === 0 || !isContainer(rows[0])) {
      throw new Failure('Need a JSON array of objects');
    }
    const columns = Object.keys(rows[0]);
    const lines = [columns.join(',')];
    for (const row of rows) lines.push(columns.map((c) => csvCell(row, c)).join(','));
    return lines.join('\n');
  }
  const lines = text.split('\n').filter((line) => line.length > 0);
  if (lines.length < 2) throw new Failure('Need CSV with header row + data rows');
  const headers = lines[0].split(',').map(cleanCell);
  const rows = lines.slice(1).map((line) => {
    const cells = line.split(',').map(cleanCell);
    const row = {};
    headers.forEach((header, i) => {
      row[header] = i < cells.length ? cells[i] : '';
    });
    return row;
  });
  return JSON.stringify(rows, null, 2);
}

// ---- main ----------------------------------------------------------------------

function main() {
  const tools = { yamljson, csvjson };
  const tool = tools[process.argv[2]];
  if (!tool) {
    console.error('usage: node converters_peer.js yamljson|csvjson < INPUT');
    process.exit(2);
  }
  let input = fs.readFileSync(0, 'utf8');
  if (input.endsWith('\n')) input = input.slice(0, -1);  // a pipe's last line feed, as qx drops it
  try {
    process.stdout.write(`${tool(input)}\n`);
  } catch (e) {
    if (!(e instanceof Failure)) throw e;
    process.stderr.write(`${e.message}\n`);
    process.exit(1);
  }
}

// The tests load the conversions as a module and compare them with qx's.
module.exports = { yamljson, csvjson, Failure };
if (require.main === module) main();
