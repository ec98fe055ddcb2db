// Shared by the desktop paste benches: how long Enter, copying a large
// result, holds the window.

import { execFileSync } from "node:child_process";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
