// Shared by the desktop paste benches: what Enter on the pasted JSON's
// result must copy, and how long copying it holds the window.

import { execFileSync, spawn } from "node:child_process";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The size of the result Enter copies: `qx json` of the bench's `file`,
// checked first to begin as it should, without qx's last line feed.
export function checkedResultBytes(qx, file) {
  const head = execFileSync("sh", ["-c", `'${qx}' json - < '${file}' | head -c 64`]).toString();
  if (!head.startsWith('[\n  {\n    "id": 0,')) throw new Error(`qx json printed ${head}`);
  return Number(execFileSync("sh", ["-c", `'${qx}' json - < '${file}' | wc -c`]).toString()) - 1;
}

// Enter copies the shown result; the slowest answer of the probe for the
// next 3 s is how long the window was held meanwhile. What the clipboard
// then holds is checked against `resultBytes` (untimed).
export async function enterHolds(seen, readClipboard, resultBytes, pressEnter) {
  pressEnter();
  let held = 0;
  for (const end = Date.now() + 3000; Date.now() < end; await sleep(20)) held = Math.max(held, (await seen()).took);
  const copied = Number(execFileSync("sh", ["-c", `${readClipboard} | wc -c`]).toString());
  if (copied !== resultBytes) throw new Error(`Enter copied ${copied} bytes of ${resultBytes}`);
  return held;
}

// Another program pastes what Enter copied: the slowest answer of the probe
// from the start of its read until 0.5 s after it ends is how long serving
// the read held the window. The read is checked against `resultBytes`.
export async function pasteElsewhereHolds(seen, readClipboard, resultBytes) {
  const reader = spawn("sh", ["-c", `${readClipboard} | wc -c`], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  reader.stdout.on("data", (chunk) => (out += chunk));
  let ended = false;
  const exited = new Promise((resolve) => reader.once("close", () => resolve((ended = true))));
  let held = 0;
  let until = Infinity;
  for (; Date.now() < until; await sleep(20)) {
    held = Math.max(held, (await seen()).took);
    if (ended && until === Infinity) until = Date.now() + 500;
  }
  await exited;
  if (Number(out) !== resultBytes) throw new Error(`the other program read ${out.trim()} bytes of ${resultBytes}`);
  return held;
}
