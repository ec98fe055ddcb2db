// Starts the page: connects to the launcher, draws each snapshot it sends
// and reports keys, clicks, edits and scrolling.

import { Announcer } from "./announcer";
import { applyPlatformCaptions, isMacPlatform } from "./captions";
import { byId } from "./dom";
import { Frame } from "./frame";
import { InputBox } from "./input_box";
import { commandHeld, isReported, windowKeyAction } from "./keys";
import { MainColumn } from "./main_column";
import { ClipboardReads } from "./clipboard_reads";
import { classifyHostMessage, type ClipboardRequest, type PageEvent, type Snapshot } from "./protocol";
import { pulseWhileInUse } from "./ready_dot";
import { onceQuiet, SilentClip } from "./silent_clip";
import { connect, type Transport } from "./transport";

// After the first frames, at the first second in which nobody types, pastes
// or clicks: most often long before a person has pasted something and
// pressed Enter.
const clipPrepareQuietMs = 1000;
const inputKinds = ["keydown", "paste", "pointerdown", "wheel", "compositionupdate"];

class Page {
  private transport: Transport | null = null;
  private readonly clipboardReads = new ClipboardReads(
    navigator.clipboard as Clipboard | undefined,
    window,
  );
  private readonly input = new InputBox(
    byId("input"),
    byId("input-measure"),
    byId("input-size"),
    (e) => this.send(e),
    () => this.clipboardReads.launcherHasText(),
  );
  private readonly frame = new Frame();
  private readonly main = new MainColumn((range) => this.send({ type: "view", ...range }));
  private readonly clip = new SilentClip();
  private readonly announcer = new Announcer(byId("announcer"));
  private readonly mac = isMacPlatform();
  private copyCountSeen: number | null = null;
  private pending: Snapshot | null = null;
  // A frame is awaited: snapshots that come meanwhile are drawn in it.
  private frameAwaited = false;

  start(): void {
    applyPlatformCaptions(document);
    pulseWhileInUse(byId("status-left"));
    this.listen();
    this.input.focus();
    onceQuiet(window, inputKinds, clipPrepareQuietMs, () => this.clip.prepare());
    this.transport = connect(
      (message) => this.receive(message),
      () => {
        this.input.reset();
        this.copyCountSeen = null;
        this.clipboardReads.forget();
      },
    );
  }

  private send(event: PageEvent): void {
    this.transport?.send(event);
  }

  private receive(message: string): void {
    const m = classifyHostMessage(message);
    if (m.kind === "snapshot") this.takeSnapshot(m.snapshot);
    else if (m.kind === "clipboard") void this.answerClipboard(m.request);
  }

  // The box and the counters follow every snapshot at once (a later one may
  // lack the text an earlier one carried). The first snapshot after a quiet
  // frame is drawn at once too, so the rows a key press brings are painted in
  // that key's own frame; those that follow within the frame wait for the
  // next one, which draws only the newest.
  private takeSnapshot(s: Snapshot): void {
    this.input.apply(s);
    if (this.copyCountSeen !== null && s.copyCount > this.copyCountSeen) this.clip.play();
    this.copyCountSeen = s.copyCount;
    this.pending = s;
    if (this.frameAwaited) return;
    this.drawPending();
    this.awaitFrame();
  }

  private awaitFrame(): void {
    this.frameAwaited = true;
    requestAnimationFrame(() => {
      if (this.pending === null) {
        this.frameAwaited = false;
        return;
      }
      this.drawPending();
      this.awaitFrame();
    });
  }

  private drawPending(): void {
    const s = this.pending;
    this.pending = null;
    if (s === null) return;
    this.frame.draw(s);
    this.main.draw(s);
    this.announcer.update(s);
  }

  private async answerClipboard(request: ClipboardRequest): Promise<void> {
    if (request.type === "clipboard-read") {
      this.send({ type: "clipboard-text", id: request.id, ...(await this.clipboardReads.read()) });
      return;
    }
    const ok = await this.clipboardReads.write(request.text);
    this.send({ type: "clipboard-written", id: request.id, ok });
  }

  private reportClick(target: string): void {
    const report = (): void => this.send({ type: "click", target });
    if (!this.input.holdsClick(report)) report();
  }

  private listen(): void {
    const box = this.input.element;

    window.addEventListener(
      "keydown",
      (e) => {
        if (this.input.holdsKey(e)) return;
        if (e.isComposing || e.keyCode === 229) return;
        const action = windowKeyAction(e);
        if (action.suppress) e.preventDefault();
        if (isReported(e)) {
          this.send({
            type: "key",
            key: e.key,
            code: e.code,
            cmd: commandHeld(e, this.mac),
            ctrl: e.ctrlKey,
            shift: e.shiftKey,
            alt: e.altKey,
            inInput: document.activeElement === box,
          });
        }
        if (action.stop) e.stopPropagation();
      },
      { capture: true },
    );

    byId("titlebar").addEventListener("mousedown", (e) => {
      if (e.button !== 0 || (e.target as Element).closest("button")) return;
      e.preventDefault();
      e.stopPropagation();
      this.send({ type: "click", target: "titlebar" });
    });

    // Pressing a button, a link or a scrolling region leaves the focus where
    // it was; the regions take the focus from the keyboard only.
    document.addEventListener("mousedown", (e) => {
      if ((e.target as Element).closest("[data-target], a, [data-scroll-region]")) e.preventDefault();
    });

    document.addEventListener("click", (e) => {
      const target = e.target as Element;
      const link = target.closest(".html-panel a");
      if (link) {
        e.preventDefault();
        this.reportClick(`link:${link.getAttribute("href") ?? ""}`);
        return;
      }
      const named = target.closest<HTMLElement>("[data-target]");
      const name = named?.dataset["target"];
      if (name) this.reportClick(name);
    });

    // Links open nothing, in any way: no middle click, no dragging them out.
    document.addEventListener("auxclick", (e) => {
      if ((e.target as Element).closest("a")) e.preventDefault();
    });
    document.addEventListener("dragstart", (e) => {
      if (e.target !== box) e.preventDefault();
    });
    // A file dropped anywhere would replace the page with the file.
    const refuseFiles = (e: DragEvent): void => {
      if (e.dataTransfer?.types.includes("Files")) e.preventDefault();
    };
    window.addEventListener("dragover", refuseFiles);
    window.addEventListener("drop", refuseFiles);
  }
}

new Page().start();
