// What the drivers that run the story table in real time share (the browser
// edition's in tests/e2e, the desktop app's in tests/shell): the table, and
// how a story's checks are judged against what a person can see or use.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const { stories } = JSON.parse(
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), "stories.json"), "utf8"),
);

const list = (value) => (value === undefined ? [] : Array.isArray(value) ? value : [value]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const wantsClipboard = (expect) => expect.clipboard !== undefined;
export const wantsData = (expect) => expect.data !== undefined || expect.dataLength !== undefined;

// Each check of `expect` as one list of [what, holds?] pairs, against `seen`:
// { text, box, theme } as the window shows them, `clipboard` and `data` (the
// data file's object) when the checks want them.
export function judge(expect, seen) {
  const results = [];
  for (const text of list(expect.see)) results.push([`see ${JSON.stringify(text)}`, seen.text.includes(text)]);
  for (const text of list(expect.notSee)) results.push([`not see ${JSON.stringify(text)}`, !seen.text.includes(text)]);
  if (expect.box !== undefined) {
    results.push([`the box reads ${JSON.stringify(expect.box)} (it reads ${JSON.stringify(seen.box)})`, seen.box === expect.box]);
  }
  if (expect.theme !== undefined) {
    results.push([`the ${expect.theme} theme (it is ${seen.theme})`, seen.theme === expect.theme]);
  }
  if (wantsClipboard(expect)) {
    results.push([`the clipboard holds ${JSON.stringify(expect.clipboard)} (it holds ${JSON.stringify(seen.clipboard)})`,
      seen.clipboard === expect.clipboard]);
  }
  const data = seen.data ?? {};
  for (const [key, value] of Object.entries(expect.data ?? {})) {
    results.push([`the data file's ${key} is ${JSON.stringify(value)} (it is ${JSON.stringify(data[key])})`,
      JSON.stringify(data[key]) === JSON.stringify(value)]);
  }
  for (const [key, length] of Object.entries(expect.dataLength ?? {})) {
    results.push([`the data file holds ${length} ${key}`, (data[key] ?? []).length === length]);
  }
  if (results.some(([, holds]) => !holds)) results.push([`in:\n${seen.text}`, false]);
  return results;
}

// Real time: a check may take a frame or two to show; it must come within
// a few seconds. `observe(expect)` reads what judge() wants.
export async function eventually(observe, expect, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const results = judge(expect, await observe(expect));
    const failed = results.filter(([, holds]) => !holds).map(([what]) => what);
    if (failed.length === 0) return;
    if (Date.now() > end) assert.fail(failed.join("; "));
    await sleep(50);
  }
}

// What must stay so after the last step: every check, again and again, for
// `ms` milliseconds.
export async function hold(observe, expect, ms, stepMs = 50) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    for (const [what, holds] of judge(expect, await observe(expect))) assert.ok(holds, `${what}, while holding`);
    await sleep(stepMs);
  }
}

export function readJsonFile(path) {
  try {
    return JSON.parse(readFileSync(path, "utf8"));
  } catch {
    return {};
  }
}
