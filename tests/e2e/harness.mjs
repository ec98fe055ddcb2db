// What the browser suites share: the browser, the built launcher, and a
// launcher process started on a free port with its own data folder.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";

export const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const { chromium } = createRequire(join(root, "web", "package.json"))("playwright-core");

export const chromiumPath = "/usr/bin/chromium";
export const binary = process.env.QUORVIX_BIN ?? join(root, "build", "src", "shell", "quorvix");
export const skip = !existsSync(chromiumPath)
  ? `no browser at ${chromiumPath}`
  : !existsSync(binary)
    ? `no ${binary}`
    : false;

// The machine has no outside network: keep the browser from reaching for it.
export const chromiumArgs = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

// `quorvix --serve` on a free port. With `dataHome` the caller keeps the
// folder (to start again on it); without, a fresh one goes with stop().
export async function startLauncher(dataHome) {
  const ownFolder = dataHome === undefined;
  const home = dataHome ?? mkdtempSync(join(tmpdir(), "quorvix-e2e-"));
  const child = spawn(binary, ["--serve", "--port", "0"], {
    env: { ...process.env, XDG_DATA_HOME: home, HOME: home, DISPLAY: "", WAYLAND_DISPLAY: "" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`quorvix exited with ${code}`)));
  });
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}$/);
  return {
    url,
    dataHome: home,
    async stop() {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
      if (ownFolder) rmSync(home, { recursive: true, force: true });
    },
  };
}

export async function waitFor(what, check, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The suite's one browser: launched before its tests (unless the suite is
// skipped) and closed after them. Call browser() inside a test.
export function suiteBrowser() {
  let browser;
  before(async () => {
    if (skip) return;
    browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
  });
  after(async () => {
    await browser?.close();
  });
  return () => browser;
}
