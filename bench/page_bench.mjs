// The page in Chromium against a real `quorvix --serve`: key press to the
// frame that shows the new suggestions, a 20 MB result to its first frame,
// and scrolling it. The peer is the browser alone on the same machine in the
// same run: a bare text box echoing its text, and the same 20 MB text set
// into a <pre> at once.
//
// Last, Enter on a large result: how long the page's frames are held while
// the copy goes into the browser's clipboard, and whether the page then
// reads its own copy back; the peer is the browser alone writing the same
// text.
//
//   node bench/page_bench.mjs BUILD_DIR
//   PAGE_BENCH_PARTS=keys,result,paste,copy (the default: all four) picks parts;
//   PAGE_BENCH_PASTE_MB=20,100 (the default) the sizes of the large pastes;
//   PAGE_BENCH_TRACE=1 prints every key's time, in the order typed.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(root, "web", "package.json"))("playwright-core");
const build = process.argv[2] ?? join(root, "build");
const parts = new Set((process.env.PAGE_BENCH_PARTS ?? "keys,result,paste,copy").split(","));
const binary = join(build, "src", "shell", "quorvix");
const chromiumArgs = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function startLauncher() {
  const dataHome = mkdtempSync(join(tmpdir(), "quorvix-bench-"));
  const child = spawn(binary, ["--serve", "--port", "0"], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, HOME: dataHome },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve) => createInterface({ input: child.stdout }).once("line", resolve));
  return { url, stop: () => { child.kill("SIGTERM"); rmSync(dataHome, { recursive: true, force: true }); } };
}

// Records, for each key press, the time from the keydown to the first change
// of `selector` that follows it (the page draws inside an animation frame,
// so that change is in the frame that is painted next).
async function installKeyTimer(page, selector) {
  await page.evaluate((sel) => {
    window.keyTimes = [];
    let started = null;
    addEventListener("keydown", () => { started = performance.now(); }, true);
    new MutationObserver(() => {
      if (started === null) return;
      window.keyTimes.push(performance.now() - started);
      started = null;
    }).observe(document.querySelector(sel), { childList: true, subtree: true, characterData: true, attributes: true });
  }, selector);
}

async function typeWords(page, words) {
  for (const word of words) {
    for (const ch of word) {
      await page.keyboard.type(ch);
      await page.waitForTimeout(30);
    }
    await page.keyboard.press("Control+L");
    await page.waitForTimeout(30);
  }
}

const words = ["json", "jwt", "base", "epoch", "url", "hash", "color", "time", "curl", "yaml", "md", "sql",
  "cron", "diff", "uuid", "regex", "csv", "xml", "html", "gen"];

async function keyToPaint(browser, url) {
  const page = await browser.newPage({ viewport: { width: 720, height: 520 } });
  await page.goto(url);
  await page.locator("#input").waitFor();
  await page.waitForTimeout(500);
  if (await page.locator("#welcome-overlay").isVisible()) await page.locator('[data-target="get-started"]').click();
  await page.locator("#input").focus();
  await installKeyTimer(page, "#suggestions");
  await typeWords(page, words);
  const times = await page.evaluate(() => window.keyTimes);
  await page.close();
  return times;
}

async function bareKeyToPaint(browser) {
  const page = await browser.newPage({ viewport: { width: 720, height: 520 } });
  await page.setContent(`<textarea id="input"></textarea><div id="echo"></div><script>
    const box = document.getElementById('input'), echo = document.getElementById('echo');
    box.addEventListener('input', () => requestAnimationFrame(() => { echo.textContent = box.value; }));
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 'l') { e.preventDefault(); box.value = '';
      requestAnimationFrame(() => { echo.textContent = ''; }); } });
  </script>`);
  await page.locator("#input").focus();
  await installKeyTimer(page, "#echo");
  await typeWords(page, words);
  const times = await page.evaluate(() => window.keyTimes);
  await page.close();
  return times;
}

// 70,000 CSV rows of ten long-named columns: 1.4 MB of input, about 21 MB of
// formatted JSON out.
const bigCsv = `(() => { const cols = ['identifier_number', 'display_name', 'active_flag', 'score_value',
  'region_code', 'team_name', 'level_rank', 'created_day', 'updated_day', 'owner_name'];
  const lines = [cols.join(',')]; for (let i = 0; i < 70000; i++) lines.push(cols.map((_, j) => String((i + j) % 10)).join(','));
  return lines.join(String.fromCharCode(10)); })()`;

// Counts frames while the scroller moves a page per frame for two seconds.
async function scrollFps(el, useParent) {
  const scroller = useParent ? el.parentElement : el;
  let frames = 0;
  const start = performance.now();
  await new Promise((done) => {
    const step = () => {
      frames++;
      scroller.scrollTop += scroller.clientHeight;
      if (performance.now() - start < 2000) requestAnimationFrame(step);
      else done();
    };
    requestAnimationFrame(step);
  });
  return frames / ((performance.now() - start) / 1000);
}

const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));

// A page on the launcher in a context of its own, with the clipboard granted
// and the welcome overlay dismissed.
async function openLauncherPage(browser, url) {
  const context = await browser.newContext({ viewport: { width: 720, height: 520 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(url).origin });
  const page = await context.newPage();
  await page.goto(url);
  await page.locator("#input").waitFor();
  await page.waitForTimeout(500);
  if (await page.locator("#welcome-overlay").isVisible()) await page.locator('[data-target="get-started"]').click();
  return { context, page };
}

async function bigResult(browser, url) {
  const { context, page } = await openLauncherPage(browser, url);
  await page.evaluate(`navigator.clipboard.writeText(${bigCsv})`);
  await page.locator("#input").focus();
  await page.keyboard.type("csvjson ");
  const pasteStart = await page.evaluate(() => performance.now());
  await page.keyboard.press("Control+V");
  const pasted = (await page.evaluate(nextFrame)) - pasteStart;
  await page.waitForTimeout(1500); // the paste's own checks and polls settle
  const started = await page.evaluate(() => performance.now());
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector("#result-header")?.textContent.includes("rows: 70000"),
    null, { timeout: 60000, polling: "raf" });
  const shown = (await page.evaluate(nextFrame)) - started;
  const size = await page.evaluate(() => document.querySelector("#result-body .lines") !== null);
  assert.ok(size, "the result is drawn as a window of lines");
  const fps = await page.locator("#result-body .lines").evaluate(scrollFps, true);
  await context.close();
  return { pasted, shown, fps };
}

// The browser alone: the same paste into a bare text box, and the same
// formatted JSON (made in the page from the same rows) set into a <pre>.
async function bareBigResult(browser) {
  const context = await browser.newContext({ viewport: { width: 720, height: 520 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: "http://127.0.0.1:9" });
  const page = await context.newPage();
  await page.route("**/*", (r) => r.fulfill({ contentType: "text/html",
    body: '<textarea id="box" style="width:680px;height:44px"></textarea><pre id="out" style="height:400px;overflow:auto;font:12px monospace"></pre>' }));
  await page.goto("http://127.0.0.1:9/");
  await page.evaluate(`navigator.clipboard.writeText(${bigCsv})`);
  await page.locator("#box").focus();
  const pasteStart = await page.evaluate(() => performance.now());
  await page.keyboard.press("Control+V");
  const pasted = (await page.evaluate(nextFrame)) - pasteStart;
  const shown = await page.evaluate(`(async () => {
    const [head, ...rows] = document.getElementById('box').value.split(String.fromCharCode(10));
    const cols = head.split(',');
    const text = JSON.stringify(rows.map((r) => Object.fromEntries(r.split(',').map((v, i) => [cols[i], v]))), null, 2);
    const start = performance.now(); document.getElementById('out').textContent = text;
    return new Promise((r) => requestAnimationFrame(() => r(performance.now() - start))); })()`);
  const fps = await page.locator("#out").evaluate(scrollFps, false);
  await context.close();
  return { pasted, shown, fps };
}

// One line of JSON of about `megabytes` MB, made in the page.
const bigJson = (megabytes) => `(() => { const items = []; const count = Math.round(${megabytes} * 17500);
  for (let i = 0; i < count; i++) items.push({ id: i, name: 'item ' + i, tags: ['alpha', 'beta'] });
  window.pasted = JSON.stringify(items); return window.pasted.length; })()`;

// The proportional set size of the renderer processes, in MB.
async function rendererMegabytes(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send("SystemInfo.getProcessInfo");
  await session.detach();
  let kb = 0;
  for (const info of processInfo.filter((p) => p.type === "renderer")) {
    try {
      const rollup = readFileSync(`/proc/${info.id}/smaps_rollup`, "utf8");
      kb += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // the process has gone
    }
  }
  return kb / 1024;
}

// A large one-line JSON pasted with Ctrl+V: the time to the frame that shows
// the first lines of its result, the time a key takes to be drawn right after
// (Escape, which clears the result), and the renderers' memory at the end.
// Pasted 3 s after the copy, or once the page has read the copy for the
// launcher's clipboard watcher (the launcher then holds the text).
async function largePaste(browser, url, megabytes, afterRead) {
  const { context, page } = await openLauncherPage(browser, url);
  const bytes = await page.evaluate(bigJson(megabytes));
  if (afterRead) {
    await page.evaluate(() => {
      const readText = navigator.clipboard.readText.bind(navigator.clipboard);
      navigator.clipboard.readText = () => readText().then((t) => ((window.readWhole ||= t === window.pasted), t));
    });
  }
  await page.evaluate(() => navigator.clipboard.writeText(window.pasted));
  if (afterRead) await page.waitForFunction(() => window.readWhole, null, { timeout: 120000 });
  else await page.waitForTimeout(3000);
  await page.locator("#input").focus();
  const started = await page.evaluate(() => performance.now());
  await page.keyboard.press("Control+V");
  await page.waitForFunction(() => document.querySelector("#result-body")?.textContent.includes('"name": "item 0"'),
    null, { timeout: 120000, polling: "raf" });
  const shown = (await page.evaluate(nextFrame)) - started;
  const boxUnits = await page.locator("#input").evaluate((box) => box.value.length);
  assert.ok(boxUnits <= 1024, `the box holds ${boxUnits} units`);
  const escapeStart = await page.evaluate(() => performance.now());
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => document.getElementById("result-area").hidden, null, { timeout: 60000, polling: "raf" });
  const escape = (await page.evaluate(nextFrame)) - escapeStart;
  const memory = await rendererMegabytes(browser);
  await context.close();
  return { bytes, shown, escape, memory };
}

// The browser alone: the same text pasted into a bare text box.
async function bareLargePaste(browser, megabytes) {
  const context = await browser.newContext({ viewport: { width: 720, height: 520 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: "http://127.0.0.1:9" });
  const page = await context.newPage();
  await page.route("**/*", (r) => r.fulfill({ contentType: "text/html",
    body: '<textarea id="box" style="width:680px;height:44px"></textarea>' }));
  await page.goto("http://127.0.0.1:9/");
  await page.evaluate(bigJson(megabytes));
  await page.evaluate(() => navigator.clipboard.writeText(window.pasted));
  await page.locator("#box").focus();
  const started = await page.evaluate(() => performance.now());
  await page.keyboard.press("Control+V");
  await page.waitForFunction(() => document.getElementById("box").value.length > 0, null, { timeout: 120000 });
  const shown = (await page.evaluate(nextFrame)) - started;
  const memory = await rendererMegabytes(browser);
  await context.close();
  return { shown, memory };
}

// Watches the page's frames and its reads of the clipboard from now on.
const watchFrames = () => {
  window.gaps = [];
  window.largeReads = 0;
  const readText = navigator.clipboard.readText.bind(navigator.clipboard);
  navigator.clipboard.readText = () => readText().then((t) => ((window.largeReads += t.length > 1e6 ? 1 : 0), t));
  let last = performance.now();
  const tick = (now) => {
    window.gaps.push(now - last);
    last = now;
    if (!window.stopFrames) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};
const frameSummary = () => {
  window.stopFrames = true;
  const held = window.gaps.filter((g) => g > 50);
  return { longest: Math.max(...window.gaps), held: held.reduce((a, b) => a + b, 0), largeReads: window.largeReads };
};
const kCopyWatchMs = 10000;

// Enter on the formatted result of a pasted one-line JSON: the page's frames
// and clipboard reads for the next ten seconds, then the clipboard checked
// to hold the whole result.
async function enterCopy(browser, url, megabytes) {
  const { context, page } = await openLauncherPage(browser, url);
  await page.evaluate(bigJson(megabytes));
  await page.evaluate(() => navigator.clipboard.writeText(window.pasted));
  await page.waitForTimeout(3000);
  await page.locator("#input").focus();
  await page.keyboard.press("Control+V");
  await page.waitForFunction(() => document.querySelector("#result-body")?.textContent.includes('"name": "item 0"'),
    null, { timeout: 120000, polling: "raf" });
  await page.waitForTimeout(3000);
  await page.evaluate(watchFrames);
  await page.keyboard.press("Enter");
  await page.waitForTimeout(kCopyWatchMs);
  const frames = await page.evaluate(frameSummary);
  const copied = await page.evaluate(async () => {
    const expected = JSON.stringify(JSON.parse(window.pasted), null, 2);
    return { units: expected.length, whole: (await navigator.clipboard.readText()) === expected };
  });
  assert.ok(copied.whole, "the clipboard holds the whole formatted result");
  await context.close();
  return { ...frames, units: copied.units };
}

// The browser alone writing the same formatted text to its clipboard.
async function bareCopy(browser, megabytes) {
  const context = await browser.newContext({ viewport: { width: 720, height: 520 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: "http://127.0.0.1:9" });
  const page = await context.newPage();
  await page.route("**/*", (r) => r.fulfill({ contentType: "text/html", body: "<p>copy</p>" }));
  await page.goto("http://127.0.0.1:9/");
  await page.evaluate(bigJson(megabytes));
  await page.evaluate(() => { window.formatted = JSON.stringify(JSON.parse(window.pasted), null, 2); });
  await page.evaluate(watchFrames);
  await page.evaluate(() => navigator.clipboard.writeText(window.formatted));
  await page.waitForTimeout(kCopyWatchMs);
  const frames = await page.evaluate(frameSummary);
  await context.close();
  return frames;
}

const launcher = await startLauncher();
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
const fmt = (v) => v.toFixed(1).padStart(6);
try {
  if (parts.has("keys")) {
    const ours = await keyToPaint(browser, launcher.url);
    if (process.env.PAGE_BENCH_TRACE) console.log(ours.map((t) => t.toFixed(0)).join(" "));
    const bareKeys = await bareKeyToPaint(browser);
    assert.ok(ours.length > 50, `only ${ours.length} key presses measured`);
    console.log(`key press to painted suggestions (${ours.length} presses)`);
    console.log(`  quorvix      p50 ${fmt(percentile(ours, 50))} ms   p99 ${fmt(percentile(ours, 99))} ms   (target: within one frame, 16.7 ms, of the bare box at p50 and p99)`);
    console.log(`  bare box     p50 ${fmt(percentile(bareKeys, 50))} ms   p99 ${fmt(percentile(bareKeys, 99))} ms`);
    console.log(`  quorvix/bare p99 ${(percentile(ours, 99) / percentile(bareKeys, 99)).toFixed(2)}x`);
  }

  if (parts.has("result")) {
    const big = await bigResult(browser, launcher.url);
    const bare = await bareBigResult(browser);
    console.log("a 1.4 MB CSV pasted, then run into about 21 MB of formatted JSON");
    console.log(`  paste to its frame      quorvix ${fmt(big.pasted)} ms   bare box ${fmt(bare.pasted)} ms   ratio ${(big.pasted / bare.pasted).toFixed(2)}x`);
    console.log(`  Enter to painted result quorvix ${fmt(big.shown)} ms   bare <pre> ${fmt(bare.shown)} ms (text set only)   ratio ${(big.shown / bare.shown).toFixed(2)}x`);
    console.log(`  scrolling, a page a frame quorvix ${fmt(big.fps)} frames/s   bare <pre> ${fmt(bare.fps)} frames/s`);
  }

  if (parts.has("paste")) {
    console.log("a one-line JSON pasted with Ctrl+V (target: first screen of the result within 1 s, a key within a frame, renderers within 2x the text)");
    const bareTwenty = await bareLargePaste(browser, 20);
    for (const megabytes of (process.env.PAGE_BENCH_PASTE_MB ?? "20,100").split(",").map(Number)) {
      let mb;
      let first;
      for (const [afterRead, when] of [[false, "3 s after the copy"], [true, "once the page read the copy"]]) {
        const ours = await largePaste(browser, launcher.url, megabytes, afterRead);
        mb = (ours.bytes / 1e6).toFixed(1);
        first ??= ours;
        console.log(`  ${mb} MB   ${when.padEnd(27)}   paste to first result lines ${fmt(ours.shown)} ms   Escape to its frame ${fmt(ours.escape)} ms   renderers ${ours.memory.toFixed(0)} MB (${(ours.memory / (ours.bytes / 1048576)).toFixed(2)}x the text)`);
      }
      if (megabytes === 20) {
        console.log(`  ${mb} MB   bare text box: paste to its frame ${fmt(bareTwenty.shown)} ms (text only, no result)   ratio quorvix/bare, 3 s after the copy ${(first.shown / bareTwenty.shown).toFixed(2)}x`);
      }
    }
  }

  if (parts.has("copy")) {
    console.log(`Enter on a large formatted result: the page's frames over the ${kCopyWatchMs / 1000} s after it (target: a key within a frame)`);
    for (const megabytes of (process.env.PAGE_BENCH_COPY_MB ?? "10").split(",").map(Number)) {
      const ours = await enterCopy(browser, launcher.url, megabytes);
      const bare = await bareCopy(browser, megabytes);
      const mu = (ours.units / 1e6).toFixed(1);
      console.log(`  ${mu} M units   quorvix: longest frame ${fmt(ours.longest)} ms, frames held ${fmt(ours.held)} ms in all, the copy read back ${ours.largeReads} time(s)`);
      console.log(`  ${mu} M units   browser alone writing it: longest frame ${fmt(bare.longest)} ms, frames held ${fmt(bare.held)} ms in all   ratio quorvix/browser, held in all ${(ours.held / bare.held).toFixed(2)}x`);
    }
  }
} finally {
  await browser.close();
  launcher.stop();
}
