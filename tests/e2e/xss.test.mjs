// Markup made to attack the page, shown through the browser edition: as
// Markdown and inside highlighted text results. No script may run, no dialog
// open, no request leave for another host, and the result body may hold no
// active element or attribute.
//
//   QUORVIX_BIN=build/src/shell/quorvix node --test tests/e2e/xss.test.mjs

import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { skip, startLauncher, suiteBrowser, waitFor } from "./harness.mjs";

// Every payload that gets to run sets window.hit; the alert and the foreign
// host are there to be seen should one slip through another way.
const kMarkdown = [
  ["script element", "<script>window.hit = 'script'</script>"],
  ["script split by a tag", "<scr<script>ipt>window.hit = 'split'</scr</script>ipt>"],
  ["nested script tags", "<<script>script>window.hit = 'nested'<</script>/script>"],
  ["image error handler", `<img src=x onerror="window.hit = 'img'">`],
  ["handler without quotes", "<img src=x onerror=window.hit='bare'//>"],
  ["handler after a slash", `<img/src=x/onerror="window.hit='slash'">`],
  ["body onload", `<body onload="window.hit = 'body'">`],
  ["details toggle", `<details open ontoggle="window.hit = 'toggle'"><summary>s</summary></details>`],
  ["autofocus", `<input autofocus onfocus="window.hit = 'focus'">`],
  ["svg onload", `<svg onload="window.hit = 'svg'"><circle r="5"/></svg>`],
  ["script inside svg", "<svg><script>window.hit = 'svg-script'</script></svg>"],
  ["svg animate href", `<svg><a><animate attributeName=href values="javascript:window.hit='animate'"/><text y=20>x</text></a></svg>`],
  ["mathml link", `<math><mtext><a href="javascript:window.hit='math'">m</a></mtext></math>`],
  ["mathml style confusion", `<math><mtext><table><mglyph><style><img src=x onerror="window.hit='mglyph'">`],
  ["style import", "<style>@import url(http://evil.example/a.css); * { background: url(http://evil.example/b.png) }</style>"],
  ["style attribute", `<div style="background:url(http://evil.example/c.png)">styled</div>`],
  ["iframe", `<iframe src="javascript:window.parent.hit='iframe'"></iframe>`],
  ["iframe srcdoc", `<iframe srcdoc="<script>parent.hit='srcdoc'</script>"></iframe>`],
  ["object and embed", `<object data="javascript:window.hit='object'"></object><embed src="javascript:window.hit='embed'">`],
  ["meta refresh", `<meta http-equiv="refresh" content="0;url=javascript:window.hit='meta'">`],
  ["base element", `<base href="http://evil.example/">[rel](x.html)`],
  ["form action", `<form action="javascript:window.hit='form'"><button>go</button></form>`],
  ["raw javascript link", `<a href="javascript:window.hit='a'">click</a>`],
  ["markdown javascript link", "[click](javascript:window.hit='md-link')"],
  ["mixed-case scheme", "[click](JaVaScRiPt:window.hit='case')"],
  ["scheme with a tab", "[click](java\tscript:window.hit='tab')"],
  ["entity-encoded scheme", "[click](&#106;avascript:window.hit='entity')"],
  ["entity inside the scheme", "[click](java&#115;cript:window.hit='entity2')"],
  ["hex entity scheme", "[click](&#x6A;avascript:window.hit='hex')"],
  ["percent-encoded scheme", "[click](%6Aavascript:window.hit='percent')"],
  ["autolink", "<javascript:window.hit='autolink'>"],
  ["data html link", "[click](data:text/html,<script>window.hit='data'</script>)"],
  ["data svg image", "![x](data:image/svg+xml,<svg onload=window.hit='data-svg'/>)"],
  ["javascript image", "![x](javascript:window.hit='md-img')"],
  ["remote image", "![x](http://evil.example/track.png)"],
  ["title breaking out", `[t](http://evil.example/ "x\\" onmouseover=\\"window.hit='title'")`],
  ["quote breaking out of href", `[q](x" onclick="window.hit='quote')`],
  ["alert", "<script>alert('xss')</script><img src=x onerror=alert(1)>"],
  ["entity-encoded markup", "&lt;script&gt;window.hit = 'entities'&lt;/script&gt;"],
  ["code spans", "`<script>window.hit='code'</script>` ``<img src=x onerror=\"window.hit='code2'\">``"],
  ["unclosed tags", `<img src=x onerror="window.hit='unclosed'" <b><i><a href="javascript:window.hit='open'">`],
  ["comment trick", "<!--><img src=x onerror=\"window.hit='comment'\">-->"],
  ["template", "<template><script>window.hit='template'</script></template>"],
  ["noscript", "<noscript><p title=\"</noscript><img src=x onerror=window.hit='noscript'>\">"],
];

// Lines the box takes as they are: no ">" or "|", which would make them
// chains; the markup appears only in the tool's output.
const b64url = (text) => Buffer.from(text).toString("base64url");
const kTexts = [
  ["JSON holding markup", String.raw`json {"a":"\u003cscript\u003ewindow.hit='json'\u003c/script\u003e","\u003cimg src=x onerror=window.hit='key'\u003e":1}`],
  ["decoded Base64 markup", `base64 ${Buffer.from("<img src=x onerror=\"window.hit='b64'\"><script>window.hit='b64s'</script>").toString("base64")}`],
  ["unescaped HTML", "html-escape &lt;svg onload=&quot;window.hit='unescape'&quot;&gt;&lt;script&gt;window.hit='unescape2'&lt;/script&gt;"],
  ["decoded URL", "url %3Cimg%20src%3Dx%20onerror%3D%22window.hit%3D'url'%22%3E"],
  ["JWT payload holding markup",
    `jwt ${b64url('{"alg":"HS256","typ":"JWT"}')}.${b64url(`{"x":"<script>window.hit='jwt'</script><img src=x onerror=window.hit='jwt2'>"}`)}.c2ln`],
];

const browser = suiteBrowser();

// One page for a whole corpus: every run replaces the result before.
async function withPage(body) {
  const launcher = await startLauncher();
  const context = await browser().newContext({ viewport: { width: 720, height: 520 } });
  try {
    const page = await context.newPage();
    const requests = [];
    const dialogs = [];
    page.on("request", (r) => requests.push(r.url()));
    page.on("dialog", (d) => {
      dialogs.push(d.message());
      d.dismiss();
    });
    await page.goto(launcher.url);
    await page.locator("#input").waitFor();
    await waitFor("the page's state", async () => (await page.locator("#status-right").textContent()).includes("23 tools"));
    const welcome = page.locator("#welcome-overlay");
    if (await welcome.isVisible()) await page.locator('[data-target="get-started"]').click();
    await body(page);
    assert.deepEqual(dialogs, []);
    const origin = new URL(launcher.url).origin;
    for (const url of requests) {
      assert.ok(url.startsWith(origin) || url.startsWith("data:"), `request to ${url}`);
    }
  } finally {
    await context.close();
    await launcher.stop();
  }
}

// Runs one line and waits until the result body shows it, then pokes at
// every link and element the way a user's pointer would.
async function runAndPoke(page, line, bodySelector) {
  const before = await page.locator("#result-body").innerHTML().catch(() => "");
  await page.locator("#input").fill(line);
  await page.locator("#input").press("End");
  await page.keyboard.press("Enter");
  // Polling the body at once, every 25 ms, kept one payload from ever being
  // seen drawn on a loaded machine; a pause first lets the page draw.
  await page.waitForTimeout(1500);
  await waitFor(`a result for ${JSON.stringify(line.slice(0, 60))}`, async () => {
    const shown = page.locator(bodySelector);
    return (await shown.count()) > 0 && (await page.locator("#result-body").innerHTML()) !== before;
  }, 15000);
  const pageUrl = page.url();
  const links = page.locator("#result-body a, #result-body [href]");
  for (let i = 0; i < (await links.count()); i++) {
    await links.nth(i).hover({ timeout: 500 }).catch(() => {});
    await links.nth(i).click({ timeout: 500 }).catch(() => {});
  }
  await page.waitForTimeout(100);
  assert.equal(page.url(), pageUrl, "a click left the page");
}

// What the result body may never hold, whatever the text asked for.
async function activeParts(page) {
  return page.locator("#result-body").evaluate((body) => {
    const found = [];
    for (const el of body.querySelectorAll("*")) {
      const tag = el.tagName.toLowerCase();
      if (["script", "iframe", "object", "embed", "svg", "math", "style", "base", "meta", "form", "link",
        "template", "noscript", "input", "button", "details", "img"].includes(tag)) found.push(`<${tag}>`);
      for (const attr of el.attributes) {
        const name = attr.name.toLowerCase();
        const value = attr.value.replace(/[\u0000-\u0020]/g, "").toLowerCase();
        if (name.startsWith("on") || name === "srcdoc" || name === "formaction") found.push(`${tag}[${name}]`);
        // The page styles its own lines; a style that fetches is not its.
        if (name === "style" && /url\(|@import|expression/.test(value)) found.push(`${tag}[style=${value.slice(0, 30)}]`);
        if (/^(javascript|vbscript|data):/.test(value)) found.push(`${tag}[${name}=${value.slice(0, 30)}]`);
      }
    }
    return found;
  });
}

describe("hostile markup in results", { skip }, () => {
  test("Markdown previews run nothing and reach no other host", async () => {
    await withPage(async (page) => {
      await page.evaluate(() => { window.hit = undefined; });
      for (const [name, payload] of kMarkdown) {
        // A slash command takes one line, whatever it holds.
        await runAndPoke(page, `/md # ${name} ${payload} end`, ".html-panel");
        assert.deepEqual(await activeParts(page), [], name);
        assert.equal(await page.evaluate(() => window.hit), undefined, name);
      }
      // The corpus once more as one document, so that one payload's
      // leftovers meet the next one's.
      await runAndPoke(page, `/md ${kMarkdown.map(([, p]) => p).join(" ")}`, ".html-panel");
      assert.deepEqual(await activeParts(page), []);
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.hit), undefined);
    });
  });

  test("text results holding markup show it as text", async () => {
    await withPage(async (page) => {
      await page.evaluate(() => { window.hit = undefined; });
      for (const [name, line] of kTexts) {
        await runAndPoke(page, line, "#result-body");
        assert.deepEqual(await activeParts(page), [], name);
        const shown = await page.locator("#result-body").textContent();
        assert.ok(/<(script|img|svg)/.test(shown), `${name}: the markup is not shown as text: ${shown.slice(0, 200)}`);
      }
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.hit), undefined);
    });
  });
});
