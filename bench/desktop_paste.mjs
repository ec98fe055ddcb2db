// A one-line JSON copied in another program and pasted with Ctrl+V into the
// desktop app: the time to the first frame that shows the first lines of its
// result, the time Escape then takes to clear it, and the memory of the app
// and its web process afterwards. What the window shows is read through the
// app's test probe (QUORVIX_TEST_VISIBLE_TEXT_FILE), polled every 20 ms.
// Beside it, in the same run, the floors of the work: the same bytes read
// from the clipboard by xclip, and formatted by `qx json` from a file.
// Then keys typed while another program copies the text and the app reads
// it, each timed from the press to the window showing it (the same probe),
// and how long the window is held while another program pastes Enter's copy.
//
//   node desktop_paste.mjs BUILD_DIR     (under an X display; see the .sh)
//   PASTE_MB=20,100 the sizes, RUNS=3 runs of each (the median is shown),
//   COPY_TO_PASTE_MS=4000,300 how long after the copy the paste comes: at
//   300 ms the clipboard watcher is most often still reading the text

import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { bigJson } from "./big_json.mjs";
import { withApp as withAppOf } from "./desktop_app.mjs";
import { checkedResultBytes, enterHolds, pasteElsewhereHolds } from "./enter_holds.mjs";

const build = process.argv[2] ?? "build";
const quorvix = join(build, "src", "shell", "quorvix");
const qx = join(build, "src", "cli", "qx");
const sizes = (process.env.PASTE_MB ?? "20,100").split(",").map(Number);
const runs = Number(process.env.RUNS ?? 3);
const copyToPaste = (process.env.COPY_TO_PASTE_MS ?? "4000,300").split(",").map(Number);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const firstLine = '"name": "item 0"';


function pss(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]) / 1024;
  } catch {
    return 0;
  }
}

function wallMs(command) {
  const start = process.hrtime.bigint();
  const done = spawnSync("sh", ["-c", command], { stdio: ["ignore", "pipe", "inherit"] });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  return { ms, out: done.stdout.toString().trim() };
}

const withApp = (body) => withAppOf(quorvix, body);

function onePaste(file, bytes, afterCopyMs, resultBytes) {
  return withApp(async (app, seen) => {
    spawnSync("sh", ["-c", `xclip -selection clipboard < '${file}'`], { stdio: "ignore" });
    await sleep(afterCopyMs); // copied a moment before the paste, as people do
    const pasteStart = Date.now();
    execFileSync("xdotool", ["key", "--clearmodifiers", "ctrl+v"]);
    let shown;
    while (!(shown = await seen()).text.includes(firstLine)) await sleep(20);
    const paste = Date.now() - pasteStart;
    if (shown.box.length > 1024 || !shown.box.startsWith('[{"id":0,')) throw new Error(`the box shows ${shown.box.slice(0, 80)}`);
    const enterHeld = await enterHolds(seen, "xclip -o -selection clipboard", resultBytes, () =>
      execFileSync("xdotool", ["key", "--clearmodifiers", "Return"]));
    const elsewhereHeld = await pasteElsewhereHolds(seen, "xclip -o -selection clipboard", resultBytes);
    const escapeStart = Date.now();
    execFileSync("xdotool", ["key", "--clearmodifiers", "Escape"]);
    while ((await seen()).text.includes(firstLine)) await sleep(20);
    const escape = Date.now() - escapeStart;
    const children = execFileSync("pgrep", ["-P", String(app.pid)]).toString().trim().split("\n").map(Number);
    const web = children.filter((pid) => readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces"));
    return { paste, enterHeld, elsewhereHeld, escape, app: pss(app.pid), web: web.reduce((sum, pid) => sum + pss(pid), 0), bytes };
  });
}

// Keys typed into the shown window from the moment another program copies
// the text, while the app reads it: a letter, then Backspace, each timed
// from the press to the window showing it, for 3 s. Prints the median and
// the slowest, which is what a read on the window's thread would show.
function keysWhileCopied(file) {
  return withApp(async (app, seen) => {
    const copy = spawn("sh", ["-c", `xclip -selection clipboard < '${file}'`], { stdio: "ignore" });
    const copied = new Promise((resolve) => copy.once("exit", resolve));
    const times = [];
    const timeKey = async (key, shows) => {
      const start = Date.now();
      execFileSync("xdotool", ["key", key]);
      while (!shows((await seen()).box)) await sleep(5);
      times.push(Date.now() - start);
    };
    for (const end = Date.now() + 3000; Date.now() < end; await sleep(50)) {
      await timeKey("x", (box) => box === "x");
      await timeKey("BackSpace", (box) => box === "");
    }
    await copied;
    return { p50: median(times), max: Math.max(...times), count: times.length };
  });
}

const fmt = (v) => v.toFixed(0).padStart(6);
console.log("a one-line JSON pasted with Ctrl+V into the desktop app (target: first screen of the result within 1 s, a key within a frame, the web process within 2x the text)");
const dir = mkdtempSync(join(tmpdir(), "quorvix-paste-text-"));
try {
  for (const megabytes of sizes) {
    const file = join(dir, `big-${megabytes}.json`);
    writeFileSync(file, bigJson(megabytes));
    const bytes = Number(execFileSync("stat", ["-c", "%s", file]).toString());
    // The outputs are checked before anything is timed.
    const resultBytes = checkedResultBytes(qx, file);
    const timed = [];
    for (const afterCopyMs of copyToPaste) {
      const results = [];
      for (let run = 0; run < runs; run++) results.push(await onePaste(file, bytes, afterCopyMs, resultBytes));
      timed.push({ afterCopyMs, results, paste: median(results.map((r) => r.paste)) });
    }
    spawnSync("sh", ["-c", `xclip -selection clipboard < '${file}'`], { stdio: "ignore" });
    await sleep(500);
    const read = median([0, 1, 2].map(() => wallMs("xclip -o -selection clipboard | wc -c")).map((r) => {
      if (Number(r.out) !== bytes) throw new Error(`xclip read ${r.out} of ${bytes} bytes`);
      return r.ms;
    }));
    const engine = median([0, 1, 2].map(() => wallMs(`'${qx}' json - < '${file}' > /dev/null`).ms));
    const mb = (bytes / 1e6).toFixed(1);
    for (const { afterCopyMs, results, paste } of timed) {
      console.log(`  ${mb} MB   pasted ${afterCopyMs} ms after the copy: first result lines ${fmt(paste)} ms   Escape to a cleared window ${fmt(median(results.map((r) => r.escape)))} ms (probe polls every 20 ms)`);
    }
    const enterHeld = median(timed.flatMap(({ results }) => results.map((r) => r.enterHeld)));
    console.log(`  ${mb} MB   Enter, copying the ${(resultBytes / 1e6).toFixed(1)} MB result: window held at most ${fmt(enterHeld)} ms (median of the runs; the probe polls every 20 ms)`);
    const elsewhereHeld = median(timed.flatMap(({ results }) => results.map((r) => r.elsewhereHeld)));
    console.log(`  ${mb} MB   another program (xclip) pasting that copy: window held at most ${fmt(elsewhereHeld)} ms (median of the runs)`);
    const paste = timed[0].paste;
    console.log(`  ${mb} MB   floors: clipboard read by xclip ${fmt(read)} ms, qx json from a file ${fmt(engine)} ms; paste/(read+format) ${(paste / (read + engine)).toFixed(2)}x`);
    const first = timed[0].results;
    console.log(`  ${mb} MB   memory after: app ${fmt(median(first.map((r) => r.app)))} MB, web process ${fmt(median(first.map((r) => r.web)))} MB`);
    const typed = await keysWhileCopied(file);
    console.log(`  ${mb} MB   keys while another program copies it: press to shown p50 ${fmt(typed.p50)} ms, slowest ${fmt(typed.max)} ms of ${typed.count} (xdotool and the probe included)`);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
