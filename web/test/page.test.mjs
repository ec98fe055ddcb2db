// The built page in headless Chromium against a stand-in launcher: what it
// sends for typing, pasting, keys, clicks and scrolling, and how it applies
// the snapshots it is sent.

import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import AxeBuilder from "@axe-core/playwright";
import { chromium } from "playwright-core";
import { chromiumArgs, chromiumPath, loadFixture, startFixtureServer, webRoot } from "./fixture_server.mjs";

const skip = !existsSync(chromiumPath) ? `no browser at ${chromiumPath}` : false;

let server;
let browser;
let shared; // one context and page reused by most tests: a new page costs a renderer process
const firstSnapshots = new Map(); // token -> the snapshot its page gets on hello
let opened = 0;
const clipboardPermissions = ["clipboard-read", "clipboard-write"];

before(async () => {
  if (skip) return;
  server = await startFixtureServer((token, connection) => {
    const snapshot = firstSnapshots.get(token);
    if (snapshot) connection.send(snapshot);
  });
  browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  const context = await newContext(clipboardPermissions);
  shared = { context, page: await context.newPage() };
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function newContext(permissions) {
  const context = await browser.newContext({ viewport: { width: 720, height: 520 } });
  const origin = new URL(server.url("")).origin;
  if (permissions.length) await context.grantPermissions(permissions, { origin });
  return context;
}

async function waitFor(what, check, timeoutMs = 3000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const settle = () => new Promise((r) => setTimeout(r, 150));

// Opens the page on a fixture snapshot (with `overrides`); answers helpers.
// The shared page has clipboard permissions; a test that names its own
// permissions or an init script gets a page of its own.
async function open(fixture, overrides = {}, { permissions, initScript } = {}) {
  const token = `t${++opened}`;
  const first = { ...(await loadFixture(fixture)), ...overrides };
  firstSnapshots.set(token, first);
  let context = shared.context;
  let page = shared.page;
  let own = false;
  if (permissions !== undefined) {
    context = await newContext(permissions);
    page = await context.newPage();
    own = true;
  } else if (initScript) {
    page = await context.newPage();
    own = true;
  }
  if (initScript) await page.addInitScript(initScript);
  const errors = [];
  const requests = [];
  const onError = (e) => errors.push(e);
  // Refusals of the content security policy show up here.
  const onConsole = (m) => m.type() === "error" && errors.push(m.text());
  const onRequest = (r) => requests.push(r.url());
  page.on("pageerror", onError);
  page.on("console", onConsole);
  page.on("request", onRequest);
  await page.goto(server.url(token));
  await page.waitForFunction(() => document.getElementById("status-right")?.textContent !== "");
  const connection = await waitFor("the connection", () => server.connections(token)[0]);
  const sent = (type) => connection.messages.filter((m) => m.type === type);
  return {
    page,
    token,
    origin: new URL(server.url(token)).origin,
    connection,
    requests,
    sent,
    // Sends a snapshot made of the first one with `changes`, and waits
    // until the page has drawn it.
    snapshot: async (changes) => {
      connection.send({ ...first, ...changes });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    },
    clicksAfter: async (action) => {
      const before = sent("click").length;
      await action();
      await settle();
      return sent("click").slice(before).map((m) => m.target);
    },
    close: async () => {
      page.off("pageerror", onError);
      page.off("console", onConsole);
      page.off("request", onRequest);
      assert.deepEqual(errors, []);
      if (own && context !== shared.context) await context.close();
      else if (own) await page.close();
    },
  };
}

const boxValue = (page) => page.evaluate(() => document.getElementById("input").value);

describe("the page", { skip }, () => {
  test("says hello once connected", async () => {
    const p = await open("empty-state");
    assert.equal(p.connection.messages[0]?.type, "hello");
    await p.close();
  });

  test("reports each edit with its text, a growing sequence and the content height", async () => {
    const p = await open("empty-state");
    await p.page.keyboard.type("ab");
    await waitFor("two edits", () => p.sent("edit").length === 2);
    assert.deepEqual(p.sent("edit"), [
      { type: "edit", text: "a", seq: 1, height: 44 },
      { type: "edit", text: "ab", seq: 2, height: 44 },
    ]);
    await p.close();
  });

  // Short plain lines skip measuring; a line that wraps must still be seen to.
  test("reports the rows a typed line takes, wrapped ones included", async () => {
    const p = await open("empty-state");
    const box = p.page.locator("#input");
    const cases = [
      { text: "x".repeat(40), tall: false },
      { text: "word ".repeat(60).trim(), tall: true },
      { text: "y".repeat(100), tall: true },
      { text: "z".repeat(20), tall: false },
      { text: "é".repeat(200), tall: true },
    ];
    for (const c of cases) {
      const before = p.sent("edit").length;
      await box.fill(c.text);
      await waitFor("the edit", () => p.sent("edit").length > before);
      const height = p.sent("edit").at(-1).height;
      assert.equal(height > 44, c.tall, `${c.text.slice(0, 12)}… (${c.text.length}): ${height}`);
    }
    await p.close();
  });

  describe("reports a paste once, with the box's text after it, and lets it insert", () => {
    // Typed "ab", caret between a and b, then pasted. The height is the rows
    // of 20 px between 12 px of padding above and below.
    const cases = [
      { name: "three lines", pasted: "1\n2\n3", newText: "a1\n2\n3b", height: 84 },
      { name: "Windows line breaks", pasted: "x\r\ny", newText: "ax\nyb", height: 64 },
      { name: "one line", pasted: "eyJ", newText: "aeyJb", height: 44 },
    ];
    for (const c of cases) {
      test(c.name, async () => {
        const p = await open("empty-state");
        await p.page.keyboard.type("ab");
        await p.page.keyboard.press("ArrowLeft");
        await p.page.evaluate((text) => navigator.clipboard.writeText(text), c.pasted);
        await p.page.keyboard.press("Control+V");
        await waitFor("the paste", () => p.sent("paste").length === 1);
        await settle();
        const [paste] = p.sent("paste");
        assert.equal(paste.newText, c.newText);
        assert.equal(paste.height, c.height);
        // What the page read from the clipboard, line breaks and all.
        assert.equal(paste.text.replace(/\r\n/g, "\n"), c.pasted.replace(/\r\n/g, "\n"));
        assert.equal(p.sent("edit").length, 2, "the paste is not also an edit");
        assert.equal(await boxValue(p.page), c.newText);
        await p.close();
      });
    }
  });

  describe("keys", () => {
    // After typing "ab": what the launcher hears, and what the box looks like.
    const cases = [
      { press: "Enter", key: { key: "Enter", code: "Enter" }, value: "ab", caret: 2 },
      { press: "Shift+Enter", key: { key: "Enter", code: "Enter", shift: true }, value: "ab", caret: 2 },
      // Off a Mac, Ctrl is the command key: the launcher hears Cmd as well.
      { press: "Control+Enter", key: { key: "Enter", code: "Enter", cmd: true, ctrl: true }, value: "ab", caret: 2 },
      { press: "Control+z", key: { key: "z", code: "KeyZ", cmd: true, ctrl: true }, value: "ab", caret: 2 },
      { press: "ArrowUp", key: { key: "ArrowUp", code: "ArrowUp" }, value: "ab", caret: 2 },
      { press: "Tab", key: { key: "Tab", code: "Tab" }, value: "ab", caret: 2 },
      { press: "Control+1", key: { key: "1", code: "Digit1", cmd: true, ctrl: true }, value: "ab", caret: 2 },
      { press: "Control+Shift+d", key: { key: "d", code: "KeyD", cmd: true, ctrl: true, shift: true }, value: "ab", caret: 2 },
      { press: "Escape", key: { key: "Escape", code: "Escape" }, value: "ab", caret: 2 },
      // Not the launcher's: the box acts and nothing is reported.
      { press: "ArrowLeft", key: null, value: "ab", caret: 1 },
      { press: "Backspace", key: null, value: "a", caret: 1 },
    ];
    for (const c of cases) {
      test(c.press, async () => {
        const p = await open("empty-state");
        await p.page.keyboard.type("ab");
        await p.page.keyboard.press(c.press);
        await settle();
        const expected = c.key
          ? [{ type: "key", cmd: false, ctrl: false, shift: false, alt: false, inInput: true, ...c.key }]
          : [];
        assert.deepEqual(p.sent("key"), expected);
        const box = await p.page.evaluate(() => {
          const input = document.getElementById("input");
          return { value: input.value, caret: input.selectionStart, focused: document.activeElement === input };
        });
        assert.deepEqual(box, { value: c.value, caret: c.caret, focused: true });
        await p.close();
      });
    }

    test("outside the box", async () => {
      const p = await open("empty-state");
      await p.page.evaluate(() => document.getElementById("input").blur());
      await p.page.keyboard.press("Escape");
      await p.page.keyboard.press("Control+b");
      await settle();
      assert.deepEqual(
        p.sent("key").map((k) => [k.key, k.inInput]),
        [["Escape", false], ["b", false]],
      );
      await p.close();
    });
  });

  test("overwrites the box only with a newer text of the launcher's", async () => {
    const p = await open("empty-state");
    await p.snapshot({ inputVersion: 1, inputText: "jwt " });
    assert.equal(await boxValue(p.page), "jwt ");
    assert.equal(await p.page.evaluate(() => document.getElementById("input").selectionStart), 4);

    await p.page.keyboard.type("x");
    await p.snapshot({ inputVersion: 1, inputText: "stale" });
    assert.equal(await boxValue(p.page), "jwt x", "the same version again");
    await p.snapshot({ inputVersion: 2, inputText: undefined });
    assert.equal(await boxValue(p.page), "jwt x", "a newer version without its text");
    await p.snapshot({ inputVersion: 3, inputText: "" });
    assert.equal(await boxValue(p.page), "");
    await p.close();
  });

  test("leaves the paste keys to a launcher that reads the clipboard itself, with the selection", async () => {
    const p = await open("empty-state");
    await p.page.keyboard.type("ab\u{1F600}cd");
    await p.snapshot({ launcherPastes: true });
    await p.page.evaluate(() => navigator.clipboard.writeText("small"));
    const pastes = [
      { keys: ["ArrowLeft", "ArrowLeft", "Control+V"], spot: { start: 4, end: 4 } },
      { keys: ["Home", "Shift+ArrowRight", "Shift+Insert"], spot: { start: 0, end: 1 } },
    ];
    for (const { keys, spot } of pastes) {
      for (const key of keys) await p.page.keyboard.press(key);
      await settle();
      const last = p.sent("paste-clipboard").at(-1);
      assert.deepEqual({ start: last?.start, end: last?.end }, spot);
      // The launcher found nothing to paste; keys no longer wait for it.
      await p.snapshot({ launcherPastes: true, inputSeq: last.seq });
    }
    assert.equal(p.sent("paste-clipboard").length, 2);
    assert.equal(p.sent("paste").length, 0, "the page carries no clipboard text");
    assert.equal(await boxValue(p.page), "ab\u{1F600}cd", "the box waits for the launcher's line");

    // The launcher's line arrives: the caret stands after the pasted text.
    const seq = p.sent("paste-clipboard").at(-1).seq;
    await p.snapshot({ inputVersion: 5, inputSeq: seq, inputText: "XYZb\u{1F600}cd" });
    assert.equal(await boxValue(p.page), "XYZb\u{1F600}cd");
    assert.equal(await p.page.evaluate(() => document.getElementById("input").selectionStart), 3);
    assert.equal(p.sent("height").length, 0, "one row, as the launcher guessed");
    // A long line wraps: the page tells the height it needs.
    await p.snapshot({ inputVersion: 6, inputSeq: seq, inputText: "eyJ".repeat(200) });
    const [measured] = await waitFor("the height", () => p.sent("height").length === 1 && p.sent("height"));
    assert.equal(measured.version, 6);
    assert.ok(measured.height > 44, `${measured.height}`);

    // A launcher that cannot read the clipboard leaves the paste to the page.
    await p.snapshot({ launcherPastes: false, inputVersion: 6, inputSeq: seq });
    await p.page.keyboard.press("Control+V");
    await waitFor("the paste", () => p.sent("paste").length === 1);
    assert.equal(p.sent("paste")[0].text, "small");
    assert.equal(p.sent("paste-clipboard").length, 2);
    await p.close();
  });

  // The launcher may take a while to read the clipboard: what is typed or
  // clicked after Ctrl+V must act on the pasted line, not on the box without it.
  test("holds the keys and clicks after a paste left to the launcher until its line arrives", async () => {
    const p = await open("empty-state");
    await p.page.keyboard.type("ab");
    await p.snapshot({ launcherPastes: true });
    const after = () => {
      const all = p.connection.messages;
      const at = all.findLastIndex((m) => m.type === "paste-clipboard");
      return all.slice(at + 1).filter((m) => m.type !== "height" && m.type !== "view");
    };
    const brief = (m) => (m.type === "key" ? `key ${m.key}` : m.type === "click" ? `click ${m.target}` : `${m.type} ${m.text}`);
    const clickRecent = (pg) => pg.locator(".recent-row").nth(1).click();
    const steps = [
      {
        name: "a line the box holds",
        keys: ["Control+V", "x", "y", "Backspace", "ArrowLeft", clickRecent, "Enter"],
        line: { inputText: "abPASTED" },
        // ArrowLeft moved the caret in the box without the paste; the line
        // then put it at the end, where the typing goes.
        want: ["edit abPASTEDx", "edit abPASTEDxy", "edit abPASTEDx", "click recent:1", "key Enter"],
      },
      {
        name: "a line too large for the box",
        keys: ["Control+V", "z", "Control+l"],
        line: { inputHead: "[1,2", inputLarge: true, inputBytes: 40000 },
        want: ["append z", "key l"],
      },
    ];
    let version = 10;
    for (const step of steps) {
      for (const key of step.keys) await (typeof key === "string" ? p.page.keyboard.press(key) : key(p.page));
      await settle();
      assert.deepEqual(after().map(brief), [], `${step.name}: nothing before the line`);
      const seq = p.sent("paste-clipboard").at(-1).seq;
      // A snapshot that has not taken the paste in yet keeps them held.
      await p.snapshot({ launcherPastes: true, inputSeq: seq - 1 });
      await settle();
      assert.deepEqual(after().map(brief), [], `${step.name}: still held`);
      await p.snapshot({ launcherPastes: true, inputVersion: ++version, inputSeq: seq, ...step.line });
      await waitFor(`${step.name}: the keys`, () => after().length === step.want.length);
      assert.deepEqual(after().map(brief), step.want, step.name);
    }

    // A launcher that never answers the paste keeps no key for good.
    await p.snapshot({ launcherPastes: true, inputVersion: ++version, inputSeq: p.sent("append").at(-1).seq, inputLarge: false, inputText: "" });
    await p.page.keyboard.press("Control+V");
    await p.page.keyboard.type("q");
    await settle();
    assert.deepEqual(after().map(brief), []);
    await waitFor("the held key", () => after().length === 1, 8000);
    assert.deepEqual(after().map(brief), ["edit q"]);
    await p.close();
  });

  test("keeps a text too large for the box out of it, and hands typing, copying and clearing to the launcher", async () => {
    const p = await open("empty-state");
    const badge = () => p.page.evaluate(() => document.getElementById("input-size").textContent);
    const large = "[1,2,3]," + "x".repeat(40000);
    await p.page.keyboard.type("ab");
    await p.page.evaluate((text) => navigator.clipboard.writeText(text), large);
    await p.page.keyboard.press("Control+V");
    await waitFor("the paste", () => p.sent("paste").length === 1);
    const [paste] = p.sent("paste");
    assert.ok(paste.text === large && paste.newText === undefined, "sent once, to go at the end");
    assert.ok((await boxValue(p.page)) === ("ab" + large).slice(0, 1024), "the box holds only the beginning");
    await p.snapshot({ inputLarge: true, inputBytes: 40010 });
    assert.equal(await badge(), "40.0 kB");

    // What the box would do to its beginning goes to the launcher's whole text.
    await p.page.keyboard.type("z");
    await p.page.keyboard.press("Control+A");
    await p.page.keyboard.press("Control+C");
    await p.page.evaluate(() => navigator.clipboard.writeText("more"));
    await p.page.keyboard.press("Control+V");
    await settle();
    assert.deepEqual(p.sent("append").map((m) => m.text), ["z"]);
    assert.equal(p.sent("copy-input").length, 1);
    assert.equal(p.sent("paste")[1].text, "more");
    assert.equal(p.sent("paste")[1].newText, undefined, "a paste into a large text goes to its end");
    assert.equal(p.sent("edit").length, 2, "only the typed ab");
    assert.ok((await boxValue(p.page)) === ("ab" + large).slice(0, 1024));

    await p.page.keyboard.press("Backspace");
    await settle();
    assert.equal(p.sent("edit").at(-1).text, "", "Backspace clears the whole text");
    assert.equal(await boxValue(p.page), "");
    assert.equal(await badge(), "");

    // A large text the launcher sets (a sidebar row, a deep link) arrives as its beginning.
    await p.snapshot({ inputVersion: 7, inputSeq: p.sent("edit").at(-1).seq, inputText: undefined, inputHead: "head of it", inputLarge: true, inputBytes: 2_000_000 });
    assert.equal(await boxValue(p.page), "head of it");
    assert.equal(await badge(), "2.0 MB");
    await p.snapshot({ inputVersion: 8, inputSeq: p.sent("edit").at(-1).seq, inputText: "", inputLarge: false, inputBytes: 0 });
    assert.equal(await boxValue(p.page), "");
    assert.equal(await badge(), "");
    await p.close();
  });

  test("takes the box's height from the snapshot", async () => {
    const p = await open("empty-state");
    await p.snapshot({ inputHeight: 120 });
    assert.equal(await p.page.evaluate(() => document.getElementById("input").style.height), "120px");
    await p.close();
  });

  test("focuses the box when the focus requests grow", async () => {
    const p = await open("empty-state", { focusRequests: 5 });
    const focused = () => p.page.evaluate(() => document.activeElement === document.getElementById("input"));
    assert.equal(await focused(), true, "focused at start");
    await p.page.evaluate(() => document.getElementById("input").blur());
    await p.snapshot({ focusRequests: 5 });
    assert.equal(await focused(), false);
    await p.snapshot({ focusRequests: 6 });
    assert.equal(await focused(), true);
    await p.close();
  });

  test("plays the silent clip once for each growth of the copy count", async () => {
    const countPlays = () => {
      window.plays = [];
      HTMLMediaElement.prototype.play = function () {
        window.plays.push(this.src);
        return Promise.resolve();
      };
    };
    const p = await open("empty-state", { copyCount: 3 }, { initScript: countPlays });
    const plays = () => p.page.evaluate(() => window.plays);
    assert.equal((await plays()).length, 0, "the first snapshot's count is where it stands");
    await p.snapshot({ copyCount: 4 });
    await p.snapshot({ copyCount: 4 });
    assert.equal((await plays()).length, 1);
    await p.snapshot({ copyCount: 6 });
    const srcs = await plays();
    assert.equal(srcs.length, 2);
    assert.ok(srcs[0].startsWith("data:audio/wav;base64,UklGR"), srcs[0]);
    await p.close();
  });

  describe("clicks", () => {
    // fixture, what to click, the targets reported
    const cases = [
      ["suggestions", (pg) => pg.locator(".suggestion").nth(2).click(), ["suggestion:2"]],
      ["empty-state", (pg) => pg.locator(".recent-row").nth(1).click(), ["recent:1"]],
      ["empty-state", (pg) => pg.getByText("Timezone").click(), ["quick:9"]],
      ["empty-state", (pg) => pg.getByText("base64 → json → yamljson").click(), ["sidebar-pipeline:1"]],
      ["empty-state", (pg) => pg.getByText("UUID Generator").click(), ["sidebar-favorite:uuid"]],
      ["empty-state", (pg) => pg.getByText("meeting notes", { exact: false }).click(), ["sidebar-clipboard:2"]],
      ["empty-state", (pg) => pg.locator(".sidebar-row", { hasText: "epoch 1700000000" }).click(), ["sidebar-recent:1"]],
      ["empty-state", (pg) => pg.locator(".window-button.close").click(), ["window-close"]],
      ["empty-state", (pg) => pg.locator(".window-button.minimize").click(), ["window-minimize"]],
      ["empty-state", (pg) => pg.locator(".window-button.maximize").click(), ["window-maximize"]],
      ["empty-state", (pg) => pg.getByText("⚙").click(), ["settings-button"]],
      ["empty-state", (pg) => pg.getByText("☰").click(), ["sidebar-button"]],
      ["empty-state", (pg) => pg.mouse.click(400, 22), ["titlebar"]],
      ["empty-state", (pg) => pg.locator(".wordmark").click(), ["titlebar"]],
      ["empty-state", (pg) => pg.mouse.click(400, 22, { button: "right" }), []],
      ["jwt-result", (pg) => pg.locator(".star").click(), ["star"]],
      ["jwt-result", (pg) => pg.locator(".explain-button").click(), ["explain"]],
      ["jwt-result", (pg) => pg.getByText("minified").click(), ["format:minified"]],
      ["jwt-result", (pg) => pg.getByText("📋 MD").click(), ["copy-md"]],
      ["jwt-result", (pg) => pg.getByText("Diff Checker").click(), ["pipe:diff"]],
      ["jwt-result", (pg) => pg.locator(".text-panel").click(), []],
      ["color-table", (pg) => pg.getByText("rgb(255, 0, 0)").click(), ["table-row:1"]],
      ["chain-save", (pg) => pg.getByText("💾 Save").click(), ["chain-save"]],
      ["settings", (pg) => pg.getByText("☀️ Light").click(), ["theme:light"]],
      ["settings", (pg) => pg.getByText("🌙 Dark").click(), ["theme:dark"]],
      ["settings", (pg) => pg.getByText("Clear History").click(), ["clear-history"]],
      ["settings", (pg) => pg.getByText("Close", { exact: true }).click(), ["settings-close"]],
      ["settings", (pg) => pg.mouse.click(40, 300), ["settings-backdrop"]],
      ["settings", (pg) => pg.locator(".settings-title").click(), []],
      ["settings", (pg) => pg.getByRole("switch", { name: "Start at login" }).click(), ["start-at-login"]],
      ["welcome", (pg) => pg.getByText("Get Started").click(), ["get-started"]],
      ["welcome", (pg) => pg.mouse.click(40, 300), []],
    ];
    for (const [fixture, click, want] of cases) {
      test(`${fixture}: ${want.join(", ") || "nothing"}: ${click.toString().replace(/^\(pg\) => pg\./, "")}`, async () => {
        const p = await open(fixture);
        assert.deepEqual(await p.clicksAfter(() => click(p.page)), want);
        if (want.length > 0) {
          assert.equal(
            await p.page.evaluate(() => document.activeElement === document.getElementById("input")),
            true,
            "the box keeps the focus",
          );
        }
        await p.close();
      });
    }
  });

  test("follows no link of the HTML panel and reports it instead", async () => {
    const p = await open("markdown");
    const url = p.page.url();
    const clicks = await p.clicksAfter(() => p.page.getByText("printed address").click());
    assert.deepEqual(clicks, ["link:https://example.com/docs"]);
    await p.page.getByText("printed address").click({ button: "middle" });
    await settle();
    assert.equal(p.page.url(), url);
    assert.deepEqual(
      p.requests.filter((r) => !r.startsWith(p.origin)),
      [],
    );
    await p.close();
  });

  // The launcher holds what it wrote: a read then answers "unchanged".
  test("reads and writes the clipboard for the launcher", async () => {
    const p = await open("empty-state");
    p.connection.send({ type: "clipboard-write", id: 1, text: "héllo 😀\nline" });
    await waitFor("the write's answer", () => p.sent("clipboard-written").length === 1);
    assert.deepEqual(p.sent("clipboard-written"), [{ type: "clipboard-written", id: 1, ok: true }]);
    assert.equal(await p.page.evaluate(() => navigator.clipboard.readText()), "héllo 😀\nline");
    const read = async (id) => {
      p.connection.send({ type: "clipboard-read", id });
      await waitFor(`read ${id}'s answer`, () => p.sent("clipboard-text").some((m) => m.id === id));
      const { type, ...answer } = p.sent("clipboard-text").find((m) => m.id === id);
      return answer;
    };
    assert.deepEqual(await read(2), { id: 2, unchanged: true });
    await p.page.evaluate(() => navigator.clipboard.writeText("from élsewhere\r\n"));
    assert.deepEqual(await read(3), { id: 3, text: "from élsewhere\r\n" });
    await p.close();
  });

  // Each poll of a large clipboard would cost the page seconds at 100 MB: it
  // is read again only after a change the browser told of, or the focus. The
  // change a launcher's own write brings is not news: the launcher has it.
  test("reads a large clipboard again only when it may have changed", async () => {
    const countReads = () => {
      window.reads = 0;
      window.changes = 0;
      const readText = navigator.clipboard.readText.bind(navigator.clipboard);
      navigator.clipboard.readText = () => (window.reads++, readText());
      navigator.clipboard.addEventListener("clipboardchange", () => window.changes++);
    };
    const p = await open("empty-state", {}, { initScript: countReads });
    const large = "x".repeat(100_000);
    const write = (text) =>
      p.page.evaluate((t) => {
        const told = new Promise((r) => navigator.clipboard.addEventListener("clipboardchange", r, { once: true }));
        return navigator.clipboard.writeText(t).then(() => told);
      }, text);
    const focus = () => p.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    let writes = 0;
    const launcherWrites = async (text) => {
      const changes = await p.page.evaluate(() => window.changes);
      p.connection.send({ type: "clipboard-write", id: 100 + ++writes, text });
      await waitFor(`write ${writes}`, () => p.sent("clipboard-written").length === writes);
      assert.equal(p.sent("clipboard-written").at(-1).ok, true);
      await waitFor("the browser's word of the write", () => p.page.evaluate((n) => window.changes > n, changes));
    };
    const steps = [
      // [what happens first, the answer, reads so far]
      [() => write(large), { text: large }, 1],
      [null, { unchanged: true }, 1],
      [() => write(`${large}y`), { text: `${large}y` }, 2],
      [null, { unchanged: true }, 2],
      [focus, { unchanged: true }, 3],
      [null, { unchanged: true }, 3],
      [() => write("small"), { text: "small" }, 4],
      [null, { unchanged: true }, 5],
      [() => launcherWrites(`${large}z`), { unchanged: true }, 5],
      [null, { unchanged: true }, 5],
      [() => launcherWrites("tiny"), { unchanged: true }, 6],
      [() => launcherWrites(large), { unchanged: true }, 6],
      [() => new Promise((r) => setTimeout(r, 1100)).then(() => write(`${large}w`)), { text: `${large}w` }, 7],
    ];
    let id = 0;
    for (const [before, answer, reads] of steps) {
      if (before) await before();
      p.connection.send({ type: "clipboard-read", id: ++id });
      await waitFor(`answer ${id}`, () => p.sent("clipboard-text").length === id);
      const { type, id: answered, ...rest } = p.sent("clipboard-text").at(-1);
      assert.deepEqual(rest, answer, `answer ${id}`);
      assert.equal(await p.page.evaluate(() => window.reads), reads, `reads after answer ${id}`);
    }
    await p.close();
  });

  // The page's paste would take the megabytes from the browser only to send
  // them back: a paste key is left to the launcher when it holds the text.
  test("leaves the paste of a large clipboard the launcher holds to the launcher", async () => {
    const holdReads = () => {
      const readText = navigator.clipboard.readText.bind(navigator.clipboard);
      navigator.clipboard.readText = async () => {
        if (window.holdReads) await new Promise((r) => (window.releaseRead = r));
        return readText();
      };
    };
    const p = await open("empty-state", {}, { initScript: holdReads });
    const large = "x".repeat(100_000);
    let id = 0;
    const launcherReads = async () => {
      p.connection.send({ type: "clipboard-read", id: ++id });
      await waitFor(`answer ${id}`, () => p.sent("clipboard-text").length === id);
    };
    const write = (text) => () =>
      p.page.evaluate((t) => {
        const told = new Promise((r) => navigator.clipboard.addEventListener("clipboardchange", r, { once: true }));
        return navigator.clipboard.writeText(t).then(() => told);
      }, text);
    const steps = [
      // [what happens before Ctrl+V, what the paste sends]
      [write(large), "paste"],
      [launcherReads, "paste-clipboard"],
      [null, "paste-clipboard"],
      [write(`${large}y`), "paste"],
      [launcherReads, "paste-clipboard"],
      [() => p.page.evaluate(() => window.dispatchEvent(new Event("focus"))), "paste"],
      [launcherReads, "paste-clipboard"],
      [write("small"), "paste"],
      [launcherReads, "paste"],
    ];
    for (const [i, [before, sends]] of steps.entries()) {
      if (before) await before();
      const counts = () => [p.sent("paste").length, p.sent("paste-clipboard").length];
      const [pastes, launcherPastes] = counts();
      await p.page.keyboard.press("Control+V");
      await waitFor(`step ${i}'s paste`, () => counts()[0] + counts()[1] > pastes + launcherPastes);
      await settle();
      assert.deepEqual(counts(), sends === "paste" ? [pastes + 1, launcherPastes] : [pastes, launcherPastes + 1], `step ${i}`);
    }

    // While a read is under way the launcher would wait for it: the page pastes.
    await write(large)();
    await launcherReads();
    await write(`${large}z`)();
    await p.page.evaluate(() => (window.holdReads = true));
    p.connection.send({ type: "clipboard-read", id: ++id });
    await waitFor("the held read", () => p.page.evaluate(() => window.releaseRead !== undefined));
    const pastes = p.sent("paste").length;
    await p.page.keyboard.press("Control+V");
    await waitFor("the page's paste", () => p.sent("paste").length === pastes + 1);
    assert.equal(p.sent("paste").at(-1).text, `${large}z`);
    await p.page.evaluate(() => window.releaseRead());
    await waitFor("the held read's answer", () => p.sent("clipboard-text").length === id);
    await p.close();
  });

  test("answers no text when the browser refuses the clipboard", async () => {
    const p = await open("empty-state", {}, { permissions: [] });
    p.connection.send({ type: "clipboard-read", id: 9 });
    await waitFor("the read's answer", () => p.sent("clipboard-text").length === 1, 5000);
    assert.deepEqual(p.sent("clipboard-text"), [{ type: "clipboard-text", id: 9, text: null }]);
    await p.close();
  });

  test("ignores messages that are no snapshot and no clipboard request", async () => {
    const p = await open("empty-state");
    for (const junk of ['{"type":"reload"}', "[1]", "not json", '{"type":"clipboard-read"}']) {
      p.connection.send(junk);
    }
    await p.snapshot({ inputVersion: 1, inputText: "still alive" });
    assert.equal(await boxValue(p.page), "still alive");
    assert.equal(p.sent("clipboard-text").length, 0);
    await p.close();
  });

  test("draws a long body from windows of its lines, asking for the ones scrolled to", async () => {
    const p = await open("long-text");
    const lineHeight = 12 * 1.625;
    const panel = p.page.locator(".text-panel");
    const scrollHeight = await panel.evaluate((e) => e.scrollHeight);
    assert.ok(Math.abs(scrollHeight - (50000 * lineHeight + 28)) < 2, `scroll height ${scrollHeight}`);

    await panel.evaluate((e, y) => (e.scrollTop = y), 14 + 25000 * lineHeight);
    const [view] = await waitFor("a view event", () => p.sent("view").length > 0 && p.sent("view"));
    assert.ok(Math.abs(view.firstLine - 24900) <= 2, `firstLine ${view.firstLine}`);
    assert.ok(view.lineCount >= 200 + 15 && view.lineCount <= 200 + 30, `lineCount ${view.lineCount}`);

    const fixture = await loadFixture("long-text");
    const lines = [];
    for (let i = view.firstLine; i < view.firstLine + view.lineCount; i++) lines.push(`  "line${i}": ${i},`);
    const window = { firstLine: view.firstLine, lineCount: view.lineCount, totalLines: 50000, html: lines.join("\n") };
    await p.snapshot({ result: { ...fixture.result, window } });

    const topLine = await p.page.evaluate(() => {
      const panel = document.querySelector(".text-panel");
      const box = panel.getBoundingClientRect();
      const range = document.caretRangeFromPoint(box.left + 40, box.top + 10);
      const text = range.startContainer.textContent;
      const lineStart = text.lastIndexOf("\n", range.startOffset - 1) + 1;
      return Number(/line(\d+)/.exec(text.slice(lineStart))?.[1]);
    });
    assert.ok(Math.abs(topLine - 25000) <= 1, `the line at the top is ${topLine}`);

    // The window now covers the view: the same snapshot again asks nothing.
    await p.snapshot({ result: { ...fixture.result, window }, explainText: "x" });
    await settle();
    assert.equal(p.sent("view").length, 1);
    await p.close();
  });

  test("redraws only what changed", async () => {
    const p = await open("jwt-result");
    const mark = () => p.page.evaluate(() => (document.querySelector(".text-panel").dataset.mark = "kept"));
    const kept = () => p.page.evaluate(() => document.querySelector(".text-panel")?.dataset.mark === "kept");
    await mark();
    await p.snapshot({ explainText: "This is", explainTyping: true });
    assert.equal(await kept(), true, "typing an explanation leaves the body alone");
    assert.equal(await p.page.locator("#explain-text").textContent(), "This is");
    assert.equal(await p.page.locator("#explain-cursor").isVisible(), true);
    await p.snapshot({ outputFormat: "raw" });
    assert.equal(await kept(), false, "another display form is drawn anew");
    await p.close();
  });

  test("moves the suggestion highlight without redrawing the rows", async () => {
    const p = await open("suggestions");
    await p.page.evaluate(() => (document.querySelector(".suggestion").dataset.mark = "kept"));
    await p.snapshot({ selectedIndex: 3 });
    const state = await p.page.evaluate(() => ({
      kept: document.querySelector(".suggestion").dataset.mark === "kept",
      selected: [...document.querySelectorAll(".suggestion")].map((r) => r.classList.contains("selected")),
    }));
    assert.deepEqual(state, { kept: true, selected: [false, false, false, true, false] });
    await p.close();
  });

  test("lets nothing but the box be selected", async () => {
    const p = await open("jwt-result");
    await p.page.mouse.move(240, 200);
    await p.page.mouse.down();
    await p.page.mouse.move(650, 400, { steps: 5 });
    await p.page.mouse.up();
    assert.equal(await p.page.evaluate(() => String(window.getSelection())), "");
    await p.close();
  });

  test("switches the theme from the snapshot", async () => {
    const p = await open("empty-state");
    const look = () =>
      p.page.evaluate(() => ({
        theme: document.documentElement.dataset.theme,
        background: getComputedStyle(document.body).backgroundColor,
      }));
    assert.deepEqual(await look(), { theme: "dark", background: "rgb(8, 9, 15)" });
    await p.snapshot({ theme: "light" });
    assert.deepEqual(await look(), { theme: "light", background: "rgb(245, 245, 247)" });
    await p.close();
  });

  test("names keys as this platform does: no ⌘ off a Mac", async () => {
    for (const fixture of ["welcome", "settings", "jwt-result", "empty-state", "suggestions"]) {
      const p = await open(fixture);
      const shown = await p.page.evaluate(() => [
        document.body.innerText,
        ...[...document.querySelectorAll("kbd")].map((k) => k.textContent),
        ...[...document.querySelectorAll("[title]")].map((n) => n.title),
      ].join("\n"));
      assert.doesNotMatch(shown, /⌘/, fixture);
      if (fixture === "welcome") assert.match(shown, /Super\+Shift\+Space/);
      await p.close();
    }
  });

  test("keeps the wordmark legible in both themes (contrast of 3:1 or more)", async () => {
    const p = await open("empty-state");
    for (const theme of ["dark", "light"]) {
      await p.snapshot({ theme });
      const ratio = await p.page.evaluate(() => {
        const rgba = (text) => (text.match(/[\d.]+/g) ?? []).map(Number);
        const over = (top, under) => {
          const a = top[3] ?? 1;
          return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a));
        };
        const luminance = (rgb) => {
          const [r, g, b] = rgb.map((v) => {
            const c = v / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const body = rgba(getComputedStyle(document.body).backgroundColor);
        const bar = over(rgba(getComputedStyle(document.querySelector(".titlebar")).backgroundColor), body);
        const head = rgba(getComputedStyle(document.querySelector(".wordmark-head")).color);
        const [a, b] = [luminance(head), luminance(bar)].sort((x, y) => y - x);
        return (a + 0.05) / (b + 0.05);
      });
      assert.ok(ratio >= 3, `${theme}: ${ratio.toFixed(2)}:1`);
    }
    await p.close();
  });

  // An endless pulse would redraw the window sixty times a second while
  // nobody touches it.
  test("lets the ready dot rest after its pulses, and wakes it on every key", async () => {
    const p = await open("empty-state");
    const dot = () =>
      p.page.evaluate(() => {
        const d = document.querySelector(".ready-dot");
        return { pulses: d.getAnimations().map((a) => a.animationName), rested: d.hasAttribute("data-rested") };
      });
    // Runs the pulses to their end, as the clock would.
    const endPulses = () =>
      p.page.evaluate(async () => {
        const d = document.querySelector(".ready-dot");
        const ended = new Promise((r) => d.addEventListener("animationend", r, { once: true }));
        for (const a of d.getAnimations()) a.finish();
        await ended;
      });
    assert.deepEqual(await dot(), { pulses: ["pulse"], rested: false });
    for (const name of ["pulse-again", "pulse", "pulse-again"]) {
      await endPulses();
      await settle();
      assert.deepEqual(await dot(), { pulses: [], rested: true }, "at rest until someone acts");
      await p.page.keyboard.press("Shift");
      assert.deepEqual(await dot(), { pulses: [name], rested: false });
    }
    await p.close();
  });

  describe("can be used with a screen reader", () => {
    const fixtures = ["empty-state", "suggestions", "jwt-result", "error", "copied", "color-table",
      "markdown", "chain-save", "explain-typing", "long-text", "settings", "welcome"];
    const contrast = new Set(); // what the palette leaves below the contrast rule, for review
    after(() => {
      if (contrast.size) console.log(`colour contrast flagged (the palette decides):\n  ${[...contrast].join("\n  ")}`);
    });
    for (const fixture of fixtures) {
      test(fixture, async () => {
        const p = await open(fixture);
        for (const theme of ["dark", "light"]) {
          await p.snapshot({ theme });
          const report = await new AxeBuilder({ page: p.page }).analyze();
          for (const v of report.violations.filter((v) => v.id === "color-contrast")) {
            for (const node of v.nodes) contrast.add(`${theme}: ${node.target.join(" ")}`);
          }
          const grave = report.violations.filter(
            (v) => v.id !== "color-contrast" && (v.impact === "serious" || v.impact === "critical"),
          );
          assert.deepEqual(grave.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`), [], theme);
        }
        await p.close();
      });
    }

    test("the box owns the suggestions and names the selected one", async () => {
      const p = await open("suggestions", { selectedIndex: 1 });
      const roles = await p.page.evaluate(() => {
        const box = document.getElementById("input");
        const active = document.getElementById(box.getAttribute("aria-activedescendant") ?? "");
        return {
          expanded: box.getAttribute("aria-expanded"),
          controls: box.getAttribute("aria-controls"),
          list: document.getElementById("suggestions").getAttribute("role"),
          active: active?.getAttribute("role"),
          selected: active?.getAttribute("aria-selected"),
          index: [...document.getElementById("suggestions").children].indexOf(active),
        };
      });
      assert.deepEqual(roles, { expanded: "true", controls: "suggestions", list: "listbox", active: "option", selected: "true", index: 1 });
      await p.close();
    });

    test("the live region says the result, an error, and the copy", async () => {
      const said = async (fixture) => {
        const p = await open(fixture);
        const text = await p.page.evaluate(() => document.getElementById("announcer").textContent);
        await p.close();
        return text;
      };
      assert.match(await said("jwt-result"), /\S/);
      assert.match(await said("error"), /^Error: /);
      assert.equal(await said("copied"), "Copied");
      assert.equal(await said("empty-state"), "");
    });
  });

  test("reconnects and takes the new conversation's text", async () => {
    const p = await open("empty-state");
    await p.snapshot({ inputVersion: 5, inputText: "before" });
    // The next conversation starts its versions afresh.
    firstSnapshots.set(p.token, { ...(await loadFixture("empty-state")), inputVersion: 0, inputText: "after" });
    p.connection.close();
    await waitFor("a second connection", () => server.connections(p.token)[1]);
    await waitFor("the new text", async () => (await boxValue(p.page)) === "after");
    await p.close();
  });

  test("loads nothing from outside the page", async () => {
    const html = await readFile(join(webRoot, "dist", "index.html"), "utf8");
    assert.doesNotMatch(html, /<(script|link|img|iframe)[^>]+(src|href)=/i);
    const p = await open("jwt-result");
    await settle();
    assert.deepEqual(p.requests, [p.page.url()]);
    await p.close();
  });
});
