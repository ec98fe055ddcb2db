// The story table (tests/stories/stories.json) in the browser edition, in
// real time: keys, typing and pastes as a person makes them in Chromium, and
// each check against the page's visible text, the box, the clipboard and the
// data file. The same table runs on virtual time in tests/ui/stories_test.cc
// and in the desktop app in tests/shell/desktop_stories.mjs.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { eventually, hold, readJsonFile, stories, wantsClipboard, wantsData } from "../stories/story_checks.mjs";
import { skip, startLauncher, suiteBrowser, waitFor } from "./harness.mjs";

const browser = suiteBrowser();

const dataFile = (home) => join(home, "ai.quorvix.mac", "quorvix.json");

// What a person sees and uses: the text of the window's parts that are drawn
// (a part not drawn would give its whole text) without the screen reader's
// region, the box, the theme; the clipboard and the data file when asked.
async function observe(session, expect) {
  const { page } = session;
  const seen = await page.evaluate(() => ({
    text: [...document.querySelectorAll("#app > :not(#announcer)")]
      .filter((node) => getComputedStyle(node).display !== "none")
      .map((node) => node.innerText)
      .join("\n"),
    box: document.getElementById("input").value,
    theme: document.documentElement.dataset.theme,
  }));
  if (wantsClipboard(expect)) seen.clipboard = await page.evaluate(() => navigator.clipboard.readText());
  if (wantsData(expect)) seen.data = readJsonFile(dataFile(session.home));
  return seen;
}

// The launcher on the story's data folder, in a fresh tab.
async function open(session) {
  session.launcher = await startLauncher(session.home);
  session.context = await browser().newContext({ viewport: { width: 720, height: 520 } });
  await session.context.grantPermissions(["clipboard-read", "clipboard-write"], {
    origin: new URL(session.launcher.url).origin,
  });
  session.page = await session.context.newPage();
  // No story may raise an error in the page or reach past the launcher.
  const origin = new URL(session.launcher.url).origin;
  session.page.on("pageerror", (e) => session.faults.push(String(e)));
  session.page.on("request", (r) => {
    if (!r.url().startsWith(origin) && !r.url().startsWith("data:")) session.faults.push(`request to ${r.url()}`);
  });
  await session.page.goto(session.launcher.url);
  await waitFor("the launcher", async () => (await session.page.locator("#status-right").textContent())?.includes("tools"));
  await session.page.locator("#input").focus();
}

async function close(session) {
  await session.context?.close();
  await session.launcher?.stop();
}

// The button or row that reads `label`, as a person picks it out among
// those drawn: the one that reads just that, else the smallest that reads it
// among more (never the overlay or panel around it). The one picked is
// marked and clicked as such: rows drawn meanwhile must not shift the click
// onto another button.
let picks = 0;
async function click(page, label) {
  const clickable = "[data-target], button";
  for (let attempt = 1; ; attempt++) {
    const mark = `pick-${++picks}`;
    await waitFor(`a button or row reading ${JSON.stringify(label)}`, () =>
      page.evaluate(([selector, wanted, name]) => {
        const drawn = [...document.querySelectorAll(selector)]
          .map((node) => ({ text: (node.innerText || node.getAttribute("aria-label") || "").trim(), node }))
          .filter(({ node }) => node.getClientRects().length > 0);
        const exact = drawn.find(({ text }) => text === wanted);
        const within = drawn.filter(({ text }) => text.includes(wanted)).sort((a, b) => a.text.length - b.text.length);
        const found = exact ?? within[0];
        if (found === undefined) return false;
        found.node.setAttribute("data-story-pick", name);
        return true;
      }, [clickable, label, mark]));
    try {
      // Gone before the click (drawn again): pick it out again.
      await page.locator(`[data-story-pick="${mark}"]`).click({ timeout: 2000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

async function step(session, s) {
  const { page } = session;
  if (s.paste !== undefined) {
    await page.evaluate((t) => navigator.clipboard.writeText(t), s.paste);
    await page.keyboard.press("Control+V");
  } else if (s.copyElsewhere !== undefined) {
    await page.evaluate((t) => navigator.clipboard.writeText(t), s.copyElsewhere);
  } else if (s.type !== undefined) {
    await page.keyboard.type(s.type, { delay: 30 });
  } else if (s.key !== undefined) {
    await page.keyboard.press([s.cmd && "Control", s.shift && "Shift", s.key].filter(Boolean).join("+"));
  } else if (s.click !== undefined) {
    await click(page, s.click);
  } else if (s.wait !== undefined) {
    await page.waitForTimeout(s.wait);
  } else if (s.restart) {
    await close(session);
    await open(session);
  } else {
    await eventually((expect) => observe(session, expect), s);
  }
}

describe("the stories in the browser edition", { skip }, () => {
  for (const story of stories) {
    // quorvix:// links reach the desktop app only.
    const links = story.steps.some((s) => s.open !== undefined);
    test(story.name, { skip: links && "the browser edition takes no links" }, async () => {
      const session = { home: mkdtempSync(join(tmpdir(), "quorvix-story-")), faults: [] };
      // A returning user, unless the story starts from a first start.
      if (!story.fresh) {
        mkdirSync(join(session.home, "ai.quorvix.mac"), { recursive: true });
        writeFileSync(dataFile(session.home), JSON.stringify({ onboarded: true, ...(story.data ?? {}) }));
      }
      const seen = (expect) => observe(session, expect);
      try {
        await open(session);
        for (const s of story.steps) await step(session, s);
        await eventually(seen, story.then);
        if (story.then.hold) await hold(seen, story.then, story.then.hold);
        assert.deepEqual(session.faults, []);
      } finally {
        await close(session);
        rmSync(session.home, { recursive: true, force: true });
      }
    });
  }
});
