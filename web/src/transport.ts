// How messages reach the launcher: the desktop app's script message handler
// when the page runs inside it, otherwise the browser edition's WebSocket.

import type { PageEvent } from "./protocol";

export interface Transport {
  send(event: PageEvent): void;
}

interface ScriptMessageHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quorvix?: ScriptMessageHandler } };
    quorvixReceive?: (message: string) => void;
  }
}

type Receiver = (message: string) => void;

class DesktopTransport implements Transport {
  constructor(
    private readonly handler: ScriptMessageHandler,
    receive: Receiver,
  ) {
    window.quorvixReceive = (message: string) => receive(message);
    this.send({ type: "hello" });
  }

  send(event: PageEvent): void {
    this.handler.postMessage(JSON.stringify(event));
  }
}

// From this many UTF-16 units on, an event's text travels apart from it.
export const binaryTextUnits = 1 << 16;

// The events whose text may travel apart from them, and the clipboard's
// answer to a read.
const textEvents: ReadonlySet<string> = new Set(["paste", "edit", "append", "clipboard-text"]);

// An event as the socket carries it. A paste, edit, append or clipboard
// reply with a long `text` goes as a binary message: the rest of the event
// as JSON, a line feed, then the text as UTF-8. Escaping megabytes into
// JSON and sending them as a string held the page for seconds; a Blob is
// encoded once and sent without holding it.
export function socketMessage(event: PageEvent): string | Blob {
  if (!textEvents.has(event.type) || !("text" in event) || typeof event.text !== "string" ||
      event.text.length < binaryTextUnits) {
    return JSON.stringify(event);
  }
  const { text, ...rest } = event;
  return new Blob([JSON.stringify(rest), "\n", text]);
}

const firstRetryMs = 250;
const longestRetryMs = 5000;

// Reconnects after every close, waiting longer each time until one opens.
class SocketTransport implements Transport {
  private socket: WebSocket | null = null;
  private retryMs = firstRetryMs;

  constructor(
    private readonly url: string,
    private readonly receive: Receiver,
    private readonly onOpen: () => void,
  ) {
    this.connect();
  }

  send(event: PageEvent): void {
    // While disconnected an event has nowhere to go; the launcher's next
    // snapshot after reconnecting tells the page what stands.
    if (this.socket?.readyState !== WebSocket.OPEN) return;
    this.socket.send(socketMessage(event));
  }

  private connect(): void {
    const socket = new WebSocket(this.url);
    this.socket = socket;
    socket.addEventListener("open", () => {
      this.retryMs = firstRetryMs;
      this.onOpen();
      socket.send(JSON.stringify({ type: "hello" }));
    });
    socket.addEventListener("message", (e: MessageEvent) => {
      if (typeof e.data === "string") this.receive(e.data);
    });
    socket.addEventListener("close", () => {
      if (this.socket !== socket) return;
      this.socket = null;
      const wait = this.retryMs;
      this.retryMs = Math.min(this.retryMs * 2, longestRetryMs);
      setTimeout(() => this.connect(), wait);
    });
  }
}

export function socketUrl(location: Pick<Location, "protocol" | "host" | "search">): string {
  const scheme = location.protocol === "https:" ? "wss" : "ws";
  const token = new URLSearchParams(location.search).get("token") ?? "";
  return `${scheme}://${location.host}/ws?token=${encodeURIComponent(token)}`;
}

// `onConnect` runs whenever a new conversation with the launcher begins, so
// the page can forget what it had been told by the previous one.
export function connect(receive: Receiver, onConnect: () => void): Transport {
  const handler = window.webkit?.messageHandlers?.quorvix;
  if (handler) {
    onConnect();
    return new DesktopTransport(handler, receive);
  }
  return new SocketTransport(socketUrl(window.location), receive, onConnect);
}
