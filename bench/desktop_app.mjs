// Shared by the desktop benches: the app started under an X display on a
// fresh home, with its test probe (QUORVIX_TEST_VISIBLE_TEXT_FILE), which
// tells what the window shows and, by how long it takes to answer, how long
// the window is held.

import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts the app on a fresh home, waits until its window shows the tools,
// and runs `body` with the app and a reader of what the window shows.
export async function withApp(quorvix, body) {
  const work = mkdtempSync(join(tmpdir(), "quorvix-paste-bench-"));
  const home = join(work, "home");
  const dataFile = join(home, ".local", "share", "ai.quorvix.mac", "quorvix.json");
  mkdirSync(dirname(dataFile), { recursive: true });
  writeFileSync(dataFile, JSON.stringify({ onboarded: true }));
  const seenFile = join(work, "seen.json");
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: "1", QUORVIX_TEST_VISIBLE_TEXT_FILE: seenFile };
  for (const name of ["XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "WAYLAND_DISPLAY"]) delete env[name];
  const app = spawn(quorvix, [], { env, stdio: "ignore" });
  const exited = new Promise((resolve) => app.once("exit", resolve));
  const seen = async () => {
    rmSync(seenFile, { force: true });
    const asked = Date.now();
    app.kill("SIGUSR2");
    for (const end = Date.now() + 120000; Date.now() < end; await sleep(5)) {
      if (existsSync(seenFile)) {
        const text = readFileSync(seenFile, "utf8");
        if (text) return { ...JSON.parse(text), took: Date.now() - asked };
      }
    }
    throw new Error("the app did not say what it shows");
  };
  try {
    // The probe answers SIGUSR2 only once this app's window is shown: the
    // window exists, unmapped, before the probe, and the signal would end
    // the app.
    const ourWindow = ["search", "--onlyvisible", "--pid", String(app.pid), "--name", "^Quorvix$"];
    while (spawnSync("xdotool", ourWindow).stdout.toString().trim() === "") await sleep(50);
    await sleep(300);
    while (!(await seen()).text.includes("tools")) await sleep(100);
    return await body(app, seen);
  } finally {
    app.kill("SIGTERM");
    await Promise.race([exited, sleep(500)]);
    app.kill("SIGKILL");
    await exited;  // its window must be gone before the next run looks for one
    rmSync(work, { recursive: true, force: true });
  }
}

