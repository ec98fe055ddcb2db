// Bundles the page into one self-contained file, dist/index.html: the
// script and the style sheet are written into the HTML itself, so the page
// loads nothing from anywhere.

import { build } from "esbuild";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = dirname(fileURLToPath(import.meta.url));

async function bundle(entry, loader) {
  const result = await build({
    entryPoints: [join(root, entry)],
    bundle: true,
    minify: true,
    format: loader === "ts" ? "iife" : undefined,
    target: ["chrome110", "safari16"],
    write: false,
    legalComments: "none",
    logLevel: "warning",
  });
  const [file] = result.outputFiles;
  return file.text;
}

// Nothing inside an inline element may close it early.
function inlineSafe(text, tag) {
  return text.replace(new RegExp(`</(${tag})`, "gi"), "<\\/$1");
}

function replaceOnce(html, marker, replacement) {
  const at = html.indexOf(marker);
  if (at < 0 || html.indexOf(marker, at + 1) >= 0) throw new Error(`index.html needs exactly one ${marker}`);
  return html.slice(0, at) + replacement + html.slice(at + marker.length);
}

const [template, script, styles] = await Promise.all([
  readFile(join(root, "index.html"), "utf8"),
  bundle("src/main.ts", "ts"),
  bundle("src/theme.css", "css"),
]);

let page = replaceOnce(template, "<!-- inline:styles -->", `<style>${inlineSafe(styles, "style")}</style>`);
page = replaceOnce(page, "<!-- inline:script -->", `<script>${inlineSafe(script, "script")}</script>`);

await mkdir(join(root, "dist"), { recursive: true });
await writeFile(join(root, "dist", "index.html"), page);
console.log(`dist/index.html: ${page.length} bytes`);
