// The launcher's time per event while a large result is shown: a scroll of
// the result body (`view`) and a key that changes nothing drawn, each as the
// page sends it, answered by quorvix-headless (the code the app runs) with a
// snapshot. The peer, in the same run: the same events with a small result
// shown, which is what a snapshot costs at all.
//
//   node shown_result.mjs BUILD_DIR     MB=100 (the JSON pasted), EVENTS=40

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { bigJson } from "./big_json.mjs";

const headless = join(process.argv[2] ?? "build", "src", "ui", "quorvix-headless");
const megabytes = Number(process.env.MB ?? 100);
const events = Number(process.env.EVENTS ?? 40);

// Pastes `text`, waits for its result, checks it, then times the events.
async function timeEvents(text) {
  const home = mkdtempSync(join(tmpdir(), "quorvix-shown-bench-"));
  const child = spawn(headless, [], { env: { ...process.env, XDG_DATA_HOME: home, HOME: home }, stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const send = async (event) => {
    const start = process.hrtime.bigint();
    child.stdin.write(JSON.stringify(event) + "\n");
    const answer = (await lines.next()).value;
    return { ms: Number(process.hrtime.bigint() - start) / 1e6, snapshot: answer };
  };
  try {
    await send({ type: "hello" });
    await send({ type: "paste", text, seq: 1 });
    const { snapshot } = await send({ type: "advance", ms: 3000 });
    const shown = JSON.parse(snapshot).shownResult;
    const expected = JSON.stringify(JSON.parse(text), null, 2).length;
    if (!shown?.success || shown.outputLength !== expected) {
      throw new Error(`the result is ${shown ? shown.outputLength + " units" : "missing"}, not ${expected}`);
    }
    const views = [];
    const keys = [];
    for (let i = 0; i < events; i++) {
      views.push((await send({ type: "view", firstLine: i * 40, lineCount: 30 })).ms);
      keys.push((await send({ type: "key", key: "ArrowDown", cmd: false, ctrl: false, shift: false, alt: false })).ms);
    }
    return { views, keys };
  } finally {
    child.stdin.end();
    await new Promise((resolve) => child.once("exit", resolve));
    rmSync(home, { recursive: true, force: true });
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const big = await timeEvents(bigJson(megabytes));
const small = await timeEvents(bigJson(0.001));
const row = (label, ours, peer) =>
  console.log(`  ${label.padEnd(26)} ${median(ours).toFixed(2).padStart(7)} ms ${median(peer).toFixed(2).padStart(7)} ms ${(median(ours) / median(peer)).toFixed(1).padStart(6)}x`);
console.log(`an event while a ${megabytes} MB JSON result is shown, against a 1 kB one (medians of ${events}; target: within a frame, 16.7 ms)`);
console.log(`  ${"".padEnd(26)} ${"large".padStart(10)} ${"small".padStart(10)} ${"ratio".padStart(7)}`);
row("scroll (view) to snapshot", big.views, small.views);
row("key to snapshot", big.keys, small.keys);
