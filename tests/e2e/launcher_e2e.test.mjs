// The browser edition end to end: a real `quorvix --serve` with its own data
// folder, the built page in headless Chromium, a user at the keyboard.
//
//   QUORVIX_BIN=build/src/shell/quorvix SHOTS=build/e2e-shots node --test tests/e2e/

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { before, describe, test } from "node:test";

import { root, skip, startLauncher, suiteBrowser, waitFor } from "./harness.mjs";

const shots = process.env.SHOTS ?? join(root, "build", "e2e-shots");

const kJwt =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9." +
  "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ." +
  "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
const kPayload = '{\n  "sub": "1234567890",\n  "name": "John Doe",\n  "iat": 1516239022\n}';

const browser = suiteBrowser();

before(() => {
  if (!skip) mkdirSync(shots, { recursive: true });
});

// A page on the launcher, with the clipboard granted and every request the
// page makes recorded.
async function openPage(launcher) {
  const context = await browser().newContext({ viewport: { width: 720, height: 520 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(launcher.url).origin });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  // The beginning of each message the page sends the launcher (the browser
  // may not report one of megabytes).
  const sent = [];
  page.on("websocket", (ws) => ws.on("framesent", (f) => sent.push(f.payload.slice(0, 200).toString())));
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("dialog", (d) => {
    errors.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  await page.goto(launcher.url);
  await page.locator("#input").waitFor();
  await expectText(page, "#status-right", "23 tools");
  return { page, context, requests, errors, sent };
}

async function expectText(page, selector, text, timeoutMs) {
  await waitFor(`${selector} to read ${JSON.stringify(text)}`, async () => {
    const found = await page.locator(selector).allTextContents();
    return found.some((t) => t.includes(text));
  }, timeoutMs);
}

async function dismissWelcome(page) {
  const overlay = page.locator("#welcome-overlay");
  if (await overlay.isVisible()) {
    await page.locator('[data-target="get-started"]').click();
    await waitFor("the welcome overlay to close", async () => !(await overlay.isVisible()));
  }
}

async function pasteText(page, text) {
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.locator("#input").focus();
  await page.keyboard.press("Control+V");
}

async function shot(page, name) {
  await page.waitForTimeout(250); // let the fade-ins finish
  await page.screenshot({ path: join(shots, `${name}.png`) });
}

async function withLauncher(body, dataHome) {
  const launcher = await startLauncher(dataHome);
  let opened;
  try {
    opened = await openPage(launcher);
    await body({ ...opened, launcher });
    assert.deepEqual(opened.errors, []);
    // Nothing leaves for another host: the page, its socket, data: URLs only.
    const origin = new URL(launcher.url).origin;
    for (const url of opened.requests) {
      assert.ok(url.startsWith(origin) || url.startsWith("data:"), `request to ${url}`);
    }
  } finally {
    await opened?.context.close();
    await launcher.stop();
  }
  return launcher;
}

describe("browser edition", { skip }, () => {
  test("the welcome overlay shows once, then a pasted token runs and Enter copies its payload", async () => {
    const dataHome = mkdtempSync(join(tmpdir(), "quorvix-e2e-"));
    await withLauncher(async ({ page }) => {
      await page.locator("#welcome-overlay").waitFor({ state: "visible" });
      await expectText(page, "#welcome-overlay", "Welcome to Quorvix");
      await shot(page, "welcome-dark");
      await dismissWelcome(page);
      await shot(page, "empty-dark");

      await pasteText(page, kJwt);
      await expectText(page, "#result-header", "JWT Decoder");
      await expectText(page, "#result-header", "alg: HS256");
      await expectText(page, "#pipe-to", "JSON Formatter");
      await expectText(page, "#result-body", '"John Doe"');
      await shot(page, "jwt-result-dark");
      await page.keyboard.press("Enter");
      await expectText(page, "#status-left", "✓ Copied");
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(copied, kPayload);
      await shot(page, "copied-dark");
      // Recent rows: the run is listed in the sidebar and the empty state.
      await expectText(page, "#sidebar", "jwt");
    }, dataHome);
    // A second start on the same data folder shows no welcome.
    await withLauncher(async ({ page }) => {
      await page.waitForTimeout(300);
      assert.equal(await page.locator("#welcome-overlay").isVisible(), false);
      await expectText(page, "#empty-state", "Recent");
    }, dataHome);
    rmSync(dataHome, { recursive: true, force: true });
  });

  test("typing json offers five rows and Tab completes the highlighted one", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.locator("#input").pressSequentially("json");
      await waitFor("five rows", async () => (await page.locator(".suggestion").count()) === 5);
      await shot(page, "suggestions-dark");
      await page.keyboard.press("ArrowDown");
      await waitFor("the second row highlighted", async () =>
        (await page.locator(".suggestion").nth(1).getAttribute("class")).includes("selected"));
      const second = await page.locator(".suggestion").nth(1).getAttribute("data-target");
      assert.equal(second, "suggestion:1");
      await page.keyboard.press("Tab");
      await waitFor("the completed tool id", async () => /^[a-z-]+ $/.test(await page.locator("#input").inputValue()));
      assert.equal(await page.evaluate(() => document.activeElement?.id), "input");
    });
  });

  test("Escape removes the explanation, then the result, then the text", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.locator("#input").pressSequentially("json {oops}");
      await page.keyboard.press("Enter");
      await page.locator(".error-panel").waitFor();
      await page.keyboard.press("Control+E");
      await expectText(page, "#explain-panel", "Invalid JSON");
      await page.keyboard.press("Escape");
      await waitFor("no explanation", async () => !(await page.locator("#explain-panel").isVisible()));
      assert.ok(await page.locator(".error-panel").isVisible());
      await page.keyboard.press("Escape");
      await waitFor("no result", async () => !(await page.locator("#result-area").isVisible()));
      assert.equal(await page.locator("#input").inputValue(), "json {oops}");
      await page.keyboard.press("Escape");
      await waitFor("an empty box", async () => (await page.locator("#input").inputValue()) === "");
    });
  });

  test("Ctrl+1 runs the epoch tool on the time now", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.evaluate(() => navigator.clipboard.writeText(""));
      await page.keyboard.press("Control+1");
      await waitFor("epoch now in the box", async () => (await page.locator("#input").inputValue()) === "epoch now");
      await expectText(page, "#result-area", "ISO 8601");
    });
  });

  test("the star keeps a favourite and the settings overlay switches themes and clears history", async () => {
    const dataHome = mkdtempSync(join(tmpdir(), "quorvix-e2e-"));
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.locator("#input").pressSequentially("color #ff0000");
      await page.keyboard.press("Enter");
      await page.locator(".kv-table").waitFor();
      await shot(page, "color-table-dark");
      await page.locator('[data-target="star"]').click();
      await expectText(page, "#sidebar", "Color");
      await page.keyboard.press("Control+,");
      await page.locator("#settings-overlay").waitFor({ state: "visible" });
      await shot(page, "settings-dark");
      await page.locator('[data-target="theme:light"]').click();
      await waitFor("the light theme", async () =>
        (await page.evaluate(() => document.documentElement.dataset.theme)) === "light");
      await shot(page, "settings-light");
      await page.locator('[data-target="clear-history"]').click();
      await waitFor("no recent rows", async () => (await page.locator('[data-target^="sidebar-recent"]').count()) === 0);
      assert.ok(await page.locator("#settings-overlay").isVisible());
      await page.locator('[data-target="settings-close"]').click();
      await page.reload();
      await page.locator("#input").waitFor();
      await waitFor("the light theme after a reload", async () =>
        (await page.evaluate(() => document.documentElement.dataset.theme)) === "light");
      // A reload shows the launcher's state as it was: the box still holds
      // the colour line.
      await waitFor("the box restored", async () => (await page.locator("#input").inputValue()) === "color #ff0000");
      // Typing starts once the box shows the clearing: typing the launcher
      // has not seen yet is never overwritten.
      await page.keyboard.press("Control+L");
      await waitFor("the box cleared", async () => (await page.locator("#input").inputValue()) === "");
      await page.locator("#input").pressSequentially(`${kJwt}`);
      await expectText(page, "#result-header", "JWT Decoder", 3000);
      await shot(page, "jwt-result-light");
      await page.keyboard.press("Escape");
      await page.keyboard.press("Escape");
      await shot(page, "empty-light");
    }, dataHome);
    const stored = JSON.parse(readFileSync(join(dataHome, "ai.quorvix.mac", "quorvix.json"), "utf8"));
    assert.equal(stored.theme, "light");
    assert.deepEqual(stored.favorites, ["color"]);
    rmSync(dataHome, { recursive: true, force: true });
  });

  test("a Markdown result with a script and an error handler runs nothing", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.evaluate(() => {
        window.ran = 0;
      });
      const markdown =
        "/md # Title <script>window.ran = 1</script> <img src=x onerror=\"window.ran = 2\"> " +
        "[link](javascript:window.ran=3) **bold**";
      await page.locator("#input").fill(markdown);
      await page.locator("#input").press("End");
      await page.keyboard.press("Enter");
      await page.locator(".html-panel").waitFor();
      await page.locator(".html-panel a").first().click().catch(() => {});
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.ran), 0);
      assert.equal(await page.locator(".html-panel script, .html-panel img").count(), 0);
      await shot(page, "markdown-dark");
    });
  });

  // Pasted at once, the page takes the text from the clipboard and sends it;
  // once the launcher has read the copy, the paste key is left to it.
  for (const { way, afterRead } of [
    { way: "pasted at once", afterRead: false },
    { way: "pasted once the launcher read the copy", afterRead: true },
  ]) {
    test(`a 20 MB paste, ${way}, stays out of the box, runs, copies whole and clears with Escape`, async () => {
      await withLauncher(async ({ page, sent }) => {
        await dismissWelcome(page);
        // The page reads the clipboard for the launcher's watcher.
        await page.evaluate(() => {
          const readText = navigator.clipboard.readText.bind(navigator.clipboard);
          navigator.clipboard.readText = () => readText().then((t) => ((window.readWhole ||= t === window.pasted), t));
        });
        // One line of JSON, as a document copied from a log or a response.
        const bytes = await page.evaluate(() => {
          const items = [];
          for (let i = 0; i < 360000; i++) items.push({ id: i, name: `item ${i}`, tags: ["alpha", "beta"] });
          window.pasted = JSON.stringify(items);
          return navigator.clipboard.writeText(window.pasted).then(() => window.pasted.length);
        });
        assert.ok(bytes > 20_000_000, `${bytes} bytes`);
        const count = (part) => sent.filter((m) => m.includes(part)).length;
        if (afterRead) {
          await waitFor("the launcher's read of the copy", () => page.evaluate(() => window.readWhole), 10000);
          // The browser may tell of the test's own copy only once that read
          // has begun; the page then reads again at the next poll. A poll
          // answered "unchanged" shows the page settled on the text.
          const settled = count('"unchanged":true');
          await waitFor("a poll answered unchanged", async () => count('"unchanged":true') > settled, 10000);
        }
        const launcherPastes = () => count('"type":"paste-clipboard"');
        await page.locator("#input").focus();
        await page.keyboard.press("Control+V");
        await expectText(page, "#result-header", "JSON Formatter", 30000);
        await expectText(page, "#result-body", '"name": "item 0"', 30000);
        await expectText(page, "#input-size", "MB");
        assert.equal(launcherPastes(), afterRead ? 1 : 0);
        // Held: the box keeps only the beginning, and the result stays.
        await page.waitForTimeout(2000);
        assert.ok((await page.locator("#input").inputValue()).length <= 1024);
        await expectText(page, "#result-header", "JSON Formatter");

        // Copying the box copies every byte of the text.
        await page.evaluate(() => navigator.clipboard.writeText(""));
        await page.locator("#input").focus();
        await page.keyboard.press("Control+A");
        await page.keyboard.press("Control+C");
        // Read back every half second: each read moves 20 MB.
        let copied = false;
        for (let i = 0; i < 40 && !copied; i++) {
          await page.waitForTimeout(500);
          copied = await page.evaluate(() => navigator.clipboard.readText().then((t) => t === window.pasted));
        }
        assert.ok(copied, "the whole text on the clipboard");

        // Escape clears the result, then the text; nothing comes back.
        await page.keyboard.press("Escape");
        await waitFor("the result to clear", async () => !(await page.locator("#result-area").isVisible()), 5000);
        await page.keyboard.press("Escape");
        await waitFor("the box to clear", async () => (await page.locator("#input").inputValue()) === "", 5000);
        await page.waitForTimeout(2000);
        assert.equal(await page.locator("#input").inputValue(), "");
        assert.equal(await page.locator("#input-size").textContent(), "");
        assert.equal(await page.locator("#result-area").isVisible(), false);
      });
    });
  }

  test("a 20 MB result appears and scrolls by windows", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      // 70,000 CSV rows of ten long-named columns: 1.4 MB in the box, about
      // 21 MB of formatted JSON out (a browser's text box itself takes
      // seconds to take a 20 MB paste).
      await page.evaluate(() => {
        const readText = navigator.clipboard.readText.bind(navigator.clipboard);
        navigator.clipboard.readText = () => readText().then((t) => ((window.readWhole ||= t === window.pasted), t));
        const columns = ["identifier_number", "display_name", "active_flag", "score_value", "region_code",
          "team_name", "level_rank", "created_day", "updated_day", "owner_name"];
        const lines = [columns.join(",")];
        for (let i = 0; i < 70000; i++) lines.push(columns.map((_, j) => String((i + j) % 10)).join(","));
        window.pasted = lines.join("\n");
        return navigator.clipboard.writeText(window.pasted);
      });
      // Once the launcher holds the copy the paste is left to it: the Enter
      // pressed right after must still run the pasted line.
      await waitFor("the launcher's read of the copy", () => page.evaluate(() => window.readWhole), 10000);
      await page.locator("#input").focus();
      await page.keyboard.type("csvjson ");
      await page.keyboard.press("Control+V");
      await page.keyboard.press("Enter");
      await expectText(page, "#result-header", "rows: 70000", 30000);
      const lines = await page.locator("#result-body").evaluate((el) => el.textContent.split("\n").length);
      assert.ok(lines < 5000, `the page holds ${lines} lines, not the whole result`);
      await page.locator("#result-body .lines").evaluate((el) => {
        const scroller = el.parentElement;
        scroller.scrollTop = scroller.scrollHeight / 2;
      });
      // The launcher sends the window around the middle: the lines above it
      // are a spacer of more than 100,000 px.
      await waitFor("a window from the middle", () =>
        page.locator("#result-body .lines").evaluate((el) => el.previousElementSibling.offsetHeight > 100000));
      await expectText(page, "#result-body .lines", '"identifier_number": "', 5000);
      // A body this large is drawn plain first; its colours follow.
      await waitFor("the highlighted body", () => page.locator("#result-body .lines span").count(), 30000);
      await shot(page, "big-result-dark");
    });
  });

  // A line of megabytes would hold the page's layout for seconds: it is
  // drawn up to a length, and Enter still copies all of it.
  test("a result of one line of megabytes is drawn cut, copies whole and clears", async () => {
    await withLauncher(async ({ page }) => {
      await dismissWelcome(page);
      await page.evaluate(() => {
        window.pasted = "copied notes ".repeat(300000) + "end";
        return navigator.clipboard.writeText(window.pasted);
      });
      await page.locator("#input").focus();
      await page.keyboard.type("b64 ");
      await page.keyboard.press("Control+V");
      await page.keyboard.press("Enter");
      await expectText(page, "#result-body .line-cut", "5.2 MB more on this line", 30000);
      const drawn = await page.locator("#result-body").evaluate((el) => el.textContent.length);
      assert.ok(drawn < 40000, `${drawn} characters drawn`);
      await page.keyboard.press("Enter");
      await expectText(page, "#status-left", "✓ Copied");
      const copied = await page.evaluate(() =>
        navigator.clipboard.readText().then((t) => t === btoa(window.pasted)));
      assert.ok(copied, "the whole encoding on the clipboard");
      await page.keyboard.press("Escape");
      await waitFor("the result to clear", async () => !(await page.locator("#result-area").isVisible()), 5000);
    });
  });
});
