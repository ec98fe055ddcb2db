// Draws every fixture snapshot in both themes in headless Chromium and saves
// a screenshot of each under test/out/, to look at by eye.
//
//   node test/preview.mjs            all fixtures
//   node test/preview.mjs jwt-result only the named ones

import { mkdir, readdir } from "node:fs/promises";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { chromiumArgs, chromiumPath, loadFixture, startFixtureServer, webRoot } from "./fixture_server.mjs";

const outDir = join(webRoot, "test", "out");
const wanted = process.argv.slice(2);
const names = (await readdir(join(webRoot, "test", "fixtures")))
  .filter((f) => f.endsWith(".json"))
  .map((f) => f.slice(0, -".json".length))
  .filter((n) => wanted.length === 0 || wanted.includes(n))
  .sort();

// The token names the fixture and the theme: "jwt-result.light".
const server = await startFixtureServer(async (token, connection) => {
  const [name, theme] = token.split(".");
  connection.send({ ...(await loadFixture(name)), theme });
});

const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
try {
  await mkdir(outDir, { recursive: true });
  const page = await browser.newPage({ viewport: { width: 720, height: 520 } });
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
  for (const name of names) {
    for (const theme of ["dark", "light"]) {
      await page.goto(server.url(`${name}.${theme}`));
      await page.waitForFunction(() => document.getElementById("status-right")?.textContent !== "");
      await page.waitForTimeout(250); // let the fade-ups finish
      const file = join(outDir, `${name}-${theme}.png`);
      await page.screenshot({ path: file });
      console.log(file);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
