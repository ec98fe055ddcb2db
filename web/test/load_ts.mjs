// Loads one of the page's TypeScript modules into node, compiled on the fly.

import { build } from "esbuild";
import { join } from "node:path";
import { webRoot } from "./fixture_server.mjs";

export async function loadModule(relativePath) {
  const result = await build({
    entryPoints: [join(webRoot, relativePath)],
    bundle: true,
    format: "esm",
    platform: "neutral",
    write: false,
    logLevel: "error",
  });
  const code = result.outputFiles[0].text;
  return import(`data:text/javascript;base64,${Buffer.from(code).toString("base64")}`);
}
