// What a person does to a large result in the desktop app, and how long each
// action holds the window. For each kind of input (about ACTIONS_MB MB,
// made by the benches' generators): the tool's name is typed, the text is
// copied in another program and pasted with Ctrl+V, and then Enter runs it,
// Enter copies the result, the sidebar opens and closes, Ctrl+E explains the
// line, the theme changes and changes back, Ctrl+Z undoes and three Escapes
// clear. After each action the app's test probe is asked every 20 ms for a
// while; its slowest answer is how long the window was held (the probe's own
// round trip, a few milliseconds, included). The result shown after the run
// is checked first against `qx TOOL -` on the same text.
//
//   node window_actions.mjs BUILD_DIR     (under an X display; see the .sh)
//   ACTIONS_MB=10 the size, ACTIONS_ONLY=REGEX the tools to run

import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { withApp } from "./desktop_app.mjs";

const build = process.argv[2] ?? "build";
const here = dirname(fileURLToPath(import.meta.url));
const megabytes = Number(process.env.ACTIONS_MB ?? 10);
const only = new RegExp(process.env.ACTIONS_ONLY ?? ".");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const key = (...keys) => execFileSync("xdotool", ["key", "--clearmodifiers", ...keys]);

// tool, input file, the generator that makes it
const kinds = [
  ["json", "doc.json", ["gen_json.js", "@", megabytes]],
  ["csvjson", "conv.csv", ["converters_gen.js", "csv", "@", megabytes]],
  ["xmljson", "conv.xml", ["converters_gen.js", "xml", "@", megabytes]],
  ["yamljson", "conv.yaml", ["converters_gen.js", "yaml", "@", megabytes]],
  ["sql", "sql.txt", ["tools_gen.js", "sql", "@", megabytes]],
  ["base64", "text.txt", ["tools_gen.js", "text", "@", megabytes]],
  ["url", "text.txt", ["tools_gen.js", "text", "@", megabytes]],
  ["html-escape", "text.txt", ["tools_gen.js", "text", "@", megabytes]],
  ["diff", "diff.txt", ["tools_gen.js", "diff", "@", megabytes]],
];
const actions = [
  ["paste", () => key("ctrl+v"), 5000],
  ["run", () => key("Return"), 5000],
  ["copy", () => key("Return"), 3000],
  ["sidebar", () => key("ctrl+b"), 1500],
  ["sidebar off", () => key("ctrl+b"), 1500],
  ["explain", () => key("ctrl+e"), 2500],
  ["theme", () => key("ctrl+d"), 1500],
  ["theme back", () => key("ctrl+d"), 1500],
  ["undo", () => key("ctrl+z"), 1500],
  ["3 Escapes", () => key("Escape", "Escape", "Escape"), 2000],
];

const squeeze = (text) => text.replace(/\s+/g, "");

async function watch(seen, ms) {
  let held = 0;
  let last;
  for (const end = Date.now() + ms; Date.now() < end; await sleep(20)) {
    last = await seen();
    held = Math.max(held, last.took);
  }
  return { held, last };
}

const dir = mkdtempSync(join(tmpdir(), "quorvix-actions-"));
try {
  const chosen = kinds.filter(([tool]) => only.test(tool));
  for (const [, file, [script, ...args]] of chosen) {
    const out = join(dir, file);
    if (existsSync(out)) continue;
    spawnSync("node", [join(here, script), ...args.map((a) => (a === "@" ? out : String(a)))], { stdio: "ignore" });
  }
  console.log(`actions on large results in the desktop app, the window held at most (ms; target: one frame, 16.7 ms, the probe's round trip included), inputs of ${megabytes} MB`);
  console.log(["tool".padEnd(12), ...actions.map(([name]) => name.padStart(12))].join(""));
  await withApp(join(build, "src", "shell", "quorvix"), async (app, seen) => {
    for (const [tool, file] of chosen) {
      const input = join(dir, file);
      // The run's result must begin as qx's does, seen through the window.
      const expected = squeeze(execFileSync("sh", ["-c", `'${join(build, "src", "cli", "qx")}' ${tool} - < '${input}' | head -c 400`]).toString()).slice(0, 40);
      key("ctrl+l");
      await sleep(300);
      execFileSync("xdotool", ["type", "--delay", "15", `${tool} `]);
      spawnSync("sh", ["-c", `xclip -selection clipboard < '${input}'`], { stdio: "ignore" });
      await sleep(1500);  // the clipboard watcher has read it
      const row = [];
      for (const [name, act, ms] of actions) {
        act();
        const { held, last } = await watch(seen, ms);
        if (name === "run" && !squeeze(last.text).includes(expected)) throw new Error(`${tool}: the window does not show ${expected}`);
        row.push(String(held).padStart(12));
      }
      console.log([tool.padEnd(12), ...row].join(""));
    }
  });
} finally {
  rmSync(dir, { recursive: true, force: true });
}
