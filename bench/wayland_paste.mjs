// A one-line JSON copied in another program (wl-copy) and pasted with
// Ctrl+V into the desktop app on sway: the time to the first frame that
// shows the first lines of its result, and the slowest answer of the app's
// test probe meanwhile (QUORVIX_TEST_VISIBLE_TEXT_FILE, asked every 20 ms
// from the main thread: how long the window was held). Beside it, in the
// same run, the floors of the work: the same bytes read from the clipboard
// by wl-paste, and formatted by `qx json` from a file.
//
//   node wayland_paste.mjs BIN_DIR     (inside sway; see the .sh)
//   PASTE_MB=20,100 the sizes, RUNS=3 runs of each (the median is shown)

import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { bigJson } from "./big_json.mjs";
import { checkedResultBytes, enterHolds, pasteElsewhereHolds } from "./enter_holds.mjs";

const bin = process.argv[2];
const work = process.env.WORK;
const sizes = (process.env.PASTE_MB ?? "20,100").split(",").map(Number);
const runs = Number(process.env.RUNS ?? 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const firstLine = '"name": "item 0"';
// Each wtype is a new virtual keyboard, whose keymap the window must take
// before its first key means anything: it waits this long first.
const keymapPause = 300;

function wallMs(command) {
  const start = process.hrtime.bigint();
  const done = spawnSync("sh", ["-c", command], { stdio: ["ignore", "pipe", "inherit"] });
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, out: done.stdout.toString().trim() };
}

async function onePaste(file, resultBytes) {
  const home = join(work, "home");
  rmSync(home, { recursive: true, force: true });
  const dataFile = join(home, ".local", "share", "ai.quorvix.mac", "quorvix.json");
  mkdirSync(dirname(dataFile), { recursive: true });
  writeFileSync(dataFile, JSON.stringify({ onboarded: true }));
  const seenFile = join(work, "seen.json");
  const app = spawn(join(bin, "quorvix"), [], {
    env: { ...process.env, HOME: home, QUORVIX_TEST_VISIBLE_TEXT_FILE: seenFile },
    stdio: "ignore",
  });
  const exited = new Promise((resolve) => app.once("exit", resolve));
  const seen = async () => {
    rmSync(seenFile, { force: true });
    const asked = Date.now();
    app.kill("SIGUSR2");
    for (; Date.now() - asked < 120000; await sleep(2)) {
      if (existsSync(seenFile)) {
        const text = readFileSync(seenFile, "utf8");
        if (text) return { ...JSON.parse(text), took: Date.now() - asked };
      }
    }
    throw new Error("the app did not say what it shows");
  };
  try {
    // The probe answers only once the window is shown; before, the signal
    // would end the app. Here it is shown within a few seconds of the start.
    await sleep(3000);
    while (!(await seen()).text.includes("tools")) await sleep(100);
    spawnSync("sh", ["-c", `wl-copy < '${file}'`], { stdio: "ignore" });
    await sleep(2000);
    const start = Date.now() + keymapPause;
    execFileSync("wtype", ["-s", String(keymapPause), "-M", "ctrl", "-k", "v", "-m", "ctrl"]);
    let shown;
    let held = 0;
    while (!(shown = await seen()).text.includes(firstLine)) {
      held = Math.max(held, shown.took);
      await sleep(20);
    }
    const paste = Date.now() - start;
    if (shown.box.length > 1024 || !shown.box.startsWith('[{"id":0,')) throw new Error(`the box shows ${shown.box.slice(0, 80)}`);
    const enterHeld = await enterHolds(seen, "wl-paste -n", resultBytes, () =>
      execFileSync("wtype", ["-s", String(keymapPause), "-k", "Return"]));
    const elsewhereHeld = await pasteElsewhereHolds(seen, "wl-paste -n", resultBytes);
    return { paste, held, enterHeld, elsewhereHeld };
  } finally {
    app.kill("SIGKILL");
    await exited;
  }
}

const fmt = (v) => v.toFixed(0).padStart(6);
console.log("a one-line JSON pasted with Ctrl+V into the desktop app on Wayland (target: first screen of the result within 1 s, a key within a frame)");
for (const megabytes of sizes) {
  const file = join(work, `big-${megabytes}.json`);
  writeFileSync(file, bigJson(megabytes));
  const bytes = Number(execFileSync("stat", ["-c", "%s", file]).toString());
  // The outputs are checked before anything is timed.
  const resultBytes = checkedResultBytes(join(bin, "qx"), file);
  const results = [];
  for (let run = 0; run < runs; run++) results.push(await onePaste(file, resultBytes));
  spawnSync("sh", ["-c", `wl-copy < '${file}'`], { stdio: "ignore" });
  await sleep(500);
  const read = median([0, 1, 2].map(() => wallMs("wl-paste -n | wc -c")).map((r) => {
    if (Number(r.out) !== bytes) throw new Error(`wl-paste read ${r.out} of ${bytes} bytes`);
    return r.ms;
  }));
  const engine = median([0, 1, 2].map(() => wallMs(`'${join(bin, "qx")}' json - < '${file}' > /dev/null`).ms));
  const paste = median(results.map((r) => r.paste));
  const mb = (bytes / 1e6).toFixed(1);
  console.log(`  ${mb} MB   first result lines ${fmt(paste)} ms (runs: ${results.map((r) => r.paste).join(", ")})   window held at most ${fmt(median(results.map((r) => r.held)))} ms (probe polls every 20 ms)`);
  console.log(`  ${mb} MB   Enter, copying the ${(resultBytes / 1e6).toFixed(1)} MB result: window held at most ${fmt(median(results.map((r) => r.enterHeld)))} ms`);
  console.log(`  ${mb} MB   another program (wl-paste) pasting that copy: window held at most ${fmt(median(results.map((r) => r.elsewhereHeld)))} ms`);
  console.log(`  ${mb} MB   floors: clipboard read by wl-paste ${fmt(read)} ms, qx json from a file ${fmt(engine)} ms; paste/(read+format) ${(paste / (read + engine)).toFixed(2)}x`);
  rmSync(file, { force: true });
}
