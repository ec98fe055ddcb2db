// The story table (tests/stories/stories.json) in the desktop app, as a
// person meets it: keys and typing through xdotool, the clipboard through
// xclip, clicks on what the window shows, the data file as it is on disk.
// What the window shows is read through the app's test-only probe
// (QUORVIX_TEST_VISIBLE_TEXT_FILE, see src/shell/visible_text_probe.h): each
// SIGUSR2 makes the app write the page's visible text, the box, the focus,
// the theme and where its buttons sit. Then the main states in both themes
// are saved as screenshots for review.
//
//   node desktop_stories.mjs QUORVIX [SCREENSHOT_DIR]
//
// Runs inside a virtual X display with its own session bus (see
// desktop_stories.sh).

import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { describe, test } from "node:test";
import { eventually, hold, readJsonFile, stories, wantsClipboard, wantsData } from "../stories/story_checks.mjs";

const [quorvix, shots] = process.argv.slice(2);

const holdStepMs = 100;
const eventuallyMs = 5000;
const windowHeight = 520;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(program, args, options = {}) {
  const done = spawnSync(program, args, { encoding: "utf8", timeout: 10000, ...options });
  return done.status === 0 ? done.stdout : null;
}

// --- the X side: the window, keys, the clipboard ---

const keysyms = {
  Enter: "Return", Escape: "Escape", Tab: "Tab", ArrowDown: "Down", ArrowUp: "Up",
  ArrowLeft: "Left", ArrowRight: "Right", Backspace: "BackSpace", ",": "comma", " ": "space",
};

function pressKey(step) {
  const combo = [step.cmd && "ctrl", step.shift && "shift", keysyms[step.key] ?? step.key].filter(Boolean);
  run("xdotool", ["key", "--clearmodifiers", combo.join("+")]);
}

// xclip stays behind as the clipboard's owner until another takes it; its
// output is not waited for.
function setClipboard(text) {
  spawnSync("xclip", ["-selection", "clipboard"], { input: text, stdio: ["pipe", "ignore", "ignore"] });
}
const clipboardText = () => run("xclip", ["-o", "-selection", "clipboard"], { timeout: 5000 }) ?? "";

function shownWindow() {
  for (const id of (run("xdotool", ["search", "--name", "^Quorvix$"]) ?? "").split("\n").filter(Boolean)) {
    const info = run("xwininfo", ["-id", id]) ?? "";
    if (/Map State: IsViewable/.test(info) && Number(/Width: (\d+)/.exec(info)?.[1]) > 100) return id;
  }
  return null;
}

// --- the app ---

class App {
  constructor(story) {
    this.work = mkdtempSync(join(tmpdir(), "quorvix-story-"));
    this.home = join(this.work, "home");
    this.dataFile = join(this.home, ".local", "share", "ai.quorvix.mac", "quorvix.json");
    this.seenFile = join(this.work, "seen.json");
    mkdirSync(dirname(this.dataFile), { recursive: true });
    // A returning user, unless the story starts from a first start.
    const data = story.fresh ? null : { onboarded: true, ...(story.data ?? {}) };
    if (data) writeFileSync(this.dataFile, JSON.stringify(data, null, 2));
    const env = { ...process.env, HOME: this.home, NO_AT_BRIDGE: "1", QUORVIX_TEST_VISIBLE_TEXT_FILE: this.seenFile };
    for (const name of ["XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "WAYLAND_DISPLAY"]) {
      delete env[name];
    }
    this.env = env;
    // What an earlier story copied is no part of this one.
    setClipboard("");
  }

  async start() {
    this.child = spawn(quorvix, [], { env: this.env, stdio: "ignore" });
    this.exited = new Promise((resolve) => this.child.once("exit", resolve));
    await this.until("the window shown, focused and its page drawn", async () => {
      this.window = shownWindow();
      if (!this.window || run("xdotool", ["getwindowfocus"])?.trim() !== this.window) return false;
      // The box takes the focus, unless the welcome overlay holds it.
      const seen = await this.seen();
      return seen.text.includes("tools") && (seen.focus === "input" || seen.text.includes("Welcome to Quorvix"));
    }, 20000);
  }

  async stop() {
    if (!this.child) return;
    this.child.kill("SIGTERM");
    await Promise.race([this.exited, sleep(10000)]);
    this.child.kill("SIGKILL");
    this.child = null;
  }

  async finish() {
    await this.stop();
    rmSync(this.work, { recursive: true, force: true });
  }

  // What the window shows now, as the probe tells it.
  async seen() {
    rmSync(this.seenFile, { force: true });
    this.child.kill("SIGUSR2");
    const end = Date.now() + 3000;
    while (Date.now() < end) {
      if (existsSync(this.seenFile)) {
        const text = readFileSync(this.seenFile, "utf8");
        if (text) return JSON.parse(text);
      }
      await sleep(10);
    }
    throw new Error("the app did not say what it shows");
  }

  async until(what, check, ms = eventuallyMs) {
    const end = Date.now() + ms;
    while (!(await check())) {
      if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }

  // As a person does: finds the button or row by its label, scrolls it into
  // the window with the wheel if it lies below, and clicks it.
  async click(label) {
    let place;
    await this.until(`a button or row reading ${JSON.stringify(label)} in the window`, async () => {
      const { places } = await this.seen();
      // The one that reads just that, else the smallest that reads it among
      // more (never the overlay or panel around it).
      const within = places.filter((p) => p.label.includes(label)).sort((a, b) => a.label.length - b.label.length);
      place = places.find((p) => p.label === label) ?? within[0];
      if (place === undefined || (place.y >= 0 && place.y < windowHeight)) return place !== undefined;
      const wheel = place.y < 0 ? "4" : "5";
      run("xdotool", ["mousemove", "--window", this.window, String(place.x), String(windowHeight / 2),
        "click", "--repeat", "3", wheel]);
      return false;
    });
    run("xdotool", ["mousemove", "--window", this.window, String(place.x), String(place.y), "click", "1"]);
  }

  screenshot(name) {
    if (shots) run("import", ["-window", this.window ?? "root", join(shots, name)]);
  }
}

// --- the table ---

// What a person sees and uses: the window as the probe tells it; the
// clipboard and the data file when asked.
async function observe(app, expect) {
  const seen = await app.seen();
  if (wantsClipboard(expect)) seen.clipboard = clipboardText();
  if (wantsData(expect)) seen.data = readJsonFile(app.dataFile);
  return seen;
}

async function step(app, s) {
  if (s.paste !== undefined) {
    setClipboard(s.paste);
    await app.until("the clipboard to take the text", () => clipboardText() === s.paste);
    run("xdotool", ["key", "--clearmodifiers", "ctrl+v"]);
  } else if (s.copyElsewhere !== undefined) {
    setClipboard(s.copyElsewhere);
  } else if (s.type !== undefined) {
    run("xdotool", ["type", "--delay", "30", "--", s.type]);
  } else if (s.key !== undefined) {
    pressKey(s);
  } else if (s.click !== undefined) {
    await app.click(s.click);
  } else if (s.wait !== undefined) {
    await sleep(s.wait);
  } else if (s.restart) {
    await app.stop();
    await app.start();
  } else if (s.open !== undefined) {
    // A second start hands its link to the running app and ends.
    run(quorvix, [s.open], { env: app.env, timeout: 20000 });
  } else {
    await eventually((expect) => observe(app, expect), s);
  }
}

describe("the stories in the desktop app", () => {
  for (const story of stories) {
    test(story.name, async () => {
      const app = new App(story);
      try {
        const seen = (expect) => observe(app, expect);
        await app.start();
        for (const s of story.steps) await step(app, s);
        await eventually(seen, story.then);
        if (story.then.hold) await hold(seen, story.then, story.then.hold, holdStepMs);
      } finally {
        await app.finish();
      }
    });
  }
});

// The main states in both themes, for a person to look over.
const token =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
const tour = [
  ["empty", [], { see: "Ready" }],
  ["result", [{ paste: token }], { see: "John Doe" }],
  ["error", [{ key: "l", cmd: true }, { type: "json {not json}" }, { key: "Enter" }], { see: "Invalid JSON" }],
  ["suggestions", [{ key: "l", cmd: true }, { type: "ba" }], { see: "Base64" }],
  ["chain", [{ key: "l", cmd: true }, { type: "base64 hello | url" }, { key: "Enter" }], { see: "💾 Save" }],
  // The sidebar with every list: a saved pipeline, a favourite, the clipboard and the history.
  ["sidebar", [{ click: "💾 Save" }, { click: "☆" }], { see: ["base64 → url", "★ FAVORITES", "📋 CLIPBOARD", "🕐 RECENT"] }],
  ["settings", [{ key: ",", cmd: true }], { see: "Clear History" }],
];

describe("screenshots of the main states", { skip: shots ? false : "no folder for screenshots" }, () => {
  for (const theme of ["dark", "light"]) {
    test(`in the ${theme} theme`, async () => {
      mkdirSync(shots, { recursive: true });
      const app = new App({ name: theme, data: { theme } });
      try {
        await app.start();
        await eventually((expect) => observe(app, expect), { theme });
        for (const [name, steps, expect] of tour) {
          for (const s of steps) await step(app, s);
          await eventually((e) => observe(app, e), expect);
          await sleep(300);  // the fade-ins end
          app.screenshot(`desktop-${theme}-${name}.png`);
        }
      } finally {
        await app.finish();
      }
    });
  }
});
