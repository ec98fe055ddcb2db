// A stand-in for the launcher's server: serves dist/index.html and answers
// the page's WebSocket with snapshots chosen by the connection's token,
// recording every message the page sends.

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { WebSocketServer } from "ws";

export const webRoot = join(dirname(fileURLToPath(import.meta.url)), "..");

export async function loadFixture(name) {
  return JSON.parse(await readFile(join(webRoot, "test", "fixtures", `${name}.json`), "utf8"));
}

// `onHello(token, connection)` answers a page that has just said hello.
// A connection has `send(object)` and `messages` (every object the page sent).
export async function startFixtureServer(onHello) {
  const page = await readFile(join(webRoot, "dist", "index.html"));
  const connections = new Map(); // token -> list of connections, oldest first

  const http = createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname !== "/" && url.pathname !== "/index.html") {
      res.writeHead(404).end();
      return;
    }
    // As strict as the launcher's own server: nothing but the inline page,
    // its socket and data: media.
    const { port } = http.address();
    res.writeHead(200, {
      "Content-Type": "text/html; charset=utf-8",
      "Cache-Control": "no-store",
      "Content-Security-Policy":
        `default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; ` +
        `connect-src ws://127.0.0.1:${port}; img-src data:; media-src data:`,
    });
    res.end(page);
  });

  const sockets = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 * 1024 });
  http.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (url.pathname !== "/ws") {
      socket.destroy();
      return;
    }
    const token = url.searchParams.get("token") ?? "";
    sockets.handleUpgrade(req, socket, head, (ws) => {
      const connection = {
        messages: [],
        send: (object) => ws.send(JSON.stringify(object)),
        close: () => ws.close(),
      };
      if (!connections.has(token)) connections.set(token, []);
      connections.get(token).push(connection);
      ws.on("message", (data, isBinary) => {
        // A long text comes apart from its event, as the launcher takes it.
        const message = String(data);
        const feed = isBinary ? message.indexOf("\n") : -1;
        const object = feed < 0 ? JSON.parse(message) : { ...JSON.parse(message.slice(0, feed)), text: message.slice(feed + 1) };
        connection.messages.push(object);
        if (object.type === "hello") onHello(token, connection);
      });
    });
  });

  await new Promise((resolve) => http.listen(0, "127.0.0.1", resolve));
  const { port } = http.address();
  return {
    url: (token) => `http://127.0.0.1:${port}/?token=${encodeURIComponent(token)}`,
    connections: (token) => connections.get(token) ?? [],
    close: async () => {
      for (const client of sockets.clients) client.terminate();
      await new Promise((resolve) => http.close(resolve));
    },
  };
}

export const chromiumPath = "/usr/bin/chromium";

export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
