// The story table (tests/stories/stories.json) in the browser edition, in
// real time: keys, typing and pastes as a person makes them in Chromium, and
// each check against the page's visible text, the box and the clipboard.
// The same table runs on virtual time in tests/ui/stories_test.cc.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { root, skip, startLauncher, suiteBrowser, waitFor } from "./harness.mjs";

const { stories } = JSON.parse(readFileSync(join(root, "tests", "stories", "stories.json"), "utf8"));
const holdStepMs = 50;

const browser = suiteBrowser();

const list = (value) => (value === undefined ? [] : Array.isArray(value) ? value : [value]);

// What a person sees: the window's text, without the screen reader's region.
const visibleText = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("#app > :not(#announcer)")].map((node) => node.innerText).join("\n"),
  );

// Each check of `expect` as one list of [what, holds?] pairs.
async function checks(page, expect) {
  const results = [];
  const seen = await visibleText(page);
  for (const text of list(expect.see)) results.push([`see ${JSON.stringify(text)}`, seen.includes(text)]);
  for (const text of list(expect.notSee)) results.push([`not see ${JSON.stringify(text)}`, !seen.includes(text)]);
  if (expect.box !== undefined) {
    const box = await page.locator("#input").inputValue();
    results.push([`the box reads ${JSON.stringify(expect.box)} (it reads ${JSON.stringify(box)})`, box === expect.box]);
  }
  if (expect.clipboard !== undefined) {
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    results.push([`the clipboard holds ${JSON.stringify(expect.clipboard)}`, copied === expect.clipboard]);
  }
  return results;
}

// Real time: a check may take a frame or two to show; it must come within
// a few seconds.
async function eventually(page, expect) {
  let last = [];
  await waitFor("the story's checks", async () => {
    last = await checks(page, expect);
    return last.every(([, holds]) => holds);
  }).catch(() => assert.fail(last.filter(([, holds]) => !holds).map(([what]) => what).join("; ")));
}

async function hold(page, expect, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    for (const [what, holds] of await checks(page, expect)) assert.ok(holds, `${what}, while holding`);
    await page.waitForTimeout(holdStepMs);
  }
}

async function step(page, s) {
  if (s.paste !== undefined) {
    await page.evaluate((t) => navigator.clipboard.writeText(t), s.paste);
    await page.keyboard.press("Control+V");
  } else if (s.type !== undefined) {
    await page.keyboard.type(s.type, { delay: 30 });
  } else if (s.key !== undefined) {
    await page.keyboard.press(s.cmd ? `Control+${s.key}` : s.key);
  } else if (s.wait !== undefined) {
    await page.waitForTimeout(s.wait);
  } else {
    await eventually(page, s);
  }
}

describe("the stories in the browser edition", { skip }, () => {
  for (const story of stories) {
    test(story.name, async () => {
      const launcher = await startLauncher();
      const context = await browser().newContext({ viewport: { width: 720, height: 520 } });
      try {
        await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: new URL(launcher.url).origin });
        const page = await context.newPage();
        await page.goto(launcher.url);
        await waitFor("the launcher", async () => (await page.locator("#status-right").textContent())?.includes("tools"));
        const welcome = page.locator('[data-target="get-started"]');
        if (await welcome.isVisible()) await welcome.click();
        await page.locator("#input").focus();
        for (const s of story.steps) await step(page, s);
        await eventually(page, story.then);
        if (story.then.hold) await hold(page, story.then, story.then.hold);
      } finally {
        await context.close();
        await launcher.stop();
      }
    });
  }
});
