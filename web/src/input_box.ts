// The command input box. The user's edits go to the launcher as they
// happen; the launcher's own changes come back in snapshots and overwrite
// the box only when they are newer than the last one applied, so fast typing
// is never clobbered by an answer to an older keystroke.

import { boxSuppresses, isTypedKey, waitsForPaste } from "./keys";
import type { PageEvent, Snapshot } from "./protocol";

// A text longer than this (in UTF-16 code units) never enters the box:
// laying out a line of megabytes freezes the engine for seconds. The box then
// shows the text's beginning and its size, and the launcher keeps it whole.
// The launcher holds the same numbers (snapshot_writer.cc).
export const largeInputUnits = 16384;
const inputHeadUnits = 1024;

// A byte count as a person reads it, in the desktop's decimal units.
export function sizeCaption(bytes: number): string {
  if (bytes < 1000) return `${bytes} B`;
  if (bytes < 1_000_000) return `${(bytes / 1000).toFixed(1)} kB`;
  return `${(bytes / 1_000_000).toFixed(1)} MB`;
}

// The launcher never makes the box taller than this.
const largestBoxHeight = 160;
// Past this many characters only a prefix is measured: its height alone
// already passes the box's largest height.
const measuredPrefixUnits = 4096;

// A line of printable ASCII: in the box's monospace font its width grows
// with its length alone.
const plainAsciiLine = /^[\x20-\x7e]*$/;

// Keys pressed after a paste left to the launcher wait for its line at most
// this long: a clipboard that never answers must not keep them for good.
const pasteWaitMs = 5000;

type HeldKey = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">;
// What waits for a paste on its way: a key to press again, or a click's
// report to send.
type Held = { key: HeldKey } | { report: () => void };

// Ctrl+V (Cmd+V on a Mac) or Shift+Insert: the keys that paste into a text
// field.
function isPasteKey(e: KeyboardEvent): boolean {
  if (e.altKey) return false;
  if ((e.ctrlKey || e.metaKey) && !e.shiftKey && (e.key === "v" || e.key === "V")) return true;
  return e.shiftKey && !e.ctrlKey && !e.metaKey && e.key === "Insert";
}

// The box's value after `pasted` replaces the selection [start, end). A text
// field stores every line break as a line feed.
export function textAfterPaste(value: string, start: number, end: number, pasted: string): string {
  return value.slice(0, start) + pasted.replace(/\r\n?/g, "\n") + value.slice(end);
}

export class InputBox {
  private seq = 0;
  private appliedVersion = -1;
  private focusRequestsSeen: number | null = null;
  private shownHeight = -1;
  // The text a reported paste said the box would hold, until its input event.
  private pastedText: string | null = null;
  // While the launcher's text is large, the beginning the box shows of it.
  private largeHead: string | null = null;
  // Measuring forces a layout in the middle of a key press. The box's width
  // is kept until it changes, and so is how many characters of a plain ASCII
  // line fit one row (found once for each width, off the key path): a
  // shorter line needs no measuring.
  private boxWidth: number | null = null;
  private oneRow = { units: -1, height: 0 };
  // The launcher reads the system clipboard itself (the desktop app).
  private launcherPastes = false;
  // A paste left to the launcher, until the line it makes arrives: where
  // the caret goes then is counted from the end, as the text after the
  // selection stays as it was.
  private launcherPaste: { seq: number; unitsAfter: number } | null = null;
  // The last paste left to the launcher, until a snapshot shows it taken
  // in, and the keys pressed and the clicks made meanwhile: they go on once
  // the pasted line is in the box, so that they act after the paste, in the
  // order they were made.
  private awaitedPaste: { seq: number; timer: ReturnType<typeof setTimeout> } | null = null;
  private held: Held[] = [];

  constructor(
    private readonly box: HTMLTextAreaElement,
    private readonly measure: HTMLTextAreaElement,
    private readonly sizeBadge: HTMLElement,
    private readonly send: (event: PageEvent) => void,
    // Whether the launcher holds the clipboard's text already, as the
    // browser edition's launcher does after the page sent it a large one.
    private readonly launcherHasClipboard: () => boolean = () => false,
  ) {
    new ResizeObserver(() => {
      this.boxWidth = null;
      this.oneRow = { units: -1, height: 0 };
      setTimeout(() => this.findOneRow(), 0);
    }).observe(box);
    box.addEventListener("input", (e) => this.onInput(e as InputEvent));
    box.addEventListener("paste", (e) => this.onPaste(e));
    box.addEventListener("keydown", (e) => {
      if (e.isComposing || e.keyCode === 229) return;
      if (boxSuppresses(e)) {
        e.preventDefault();
        return;
      }
      if (isPasteKey(e) && (this.launcherPastes || this.launcherHasClipboard())) {
        // The launcher most often holds the text already: megabytes never
        // cross from the clipboard into the page and back.
        e.preventDefault();
        this.pasteByLauncher();
        return;
      }
      if (this.largeHead !== null) this.onLargeKey(e);
    });
    // The box's own edits would replace the whole text by its beginning.
    box.addEventListener("beforeinput", (e) => {
      if (this.largeHead !== null && !e.isComposing) e.preventDefault();
    });
    box.addEventListener("copy", (e) => this.onLargeCopy(e, false));
    box.addEventListener("cut", (e) => this.onLargeCopy(e, true));
  }

  get element(): HTMLTextAreaElement {
    return this.box;
  }

  focus(): void {
    this.box.focus({ preventScroll: true });
  }

  // A new conversation with the launcher: its first snapshot is the truth.
  reset(): void {
    this.appliedVersion = -1;
    this.seq = 0;
    this.focusRequestsSeen = null;
    this.stopAwaiting();
    this.held = [];
  }

  // Called first for every key press in the page: a key that must act after
  // a paste still on its way is kept from every handler and held.
  holdsKey(e: KeyboardEvent): boolean {
    if (!this.holding()) return false;
    // The held keys themselves, pressed again by the page.
    if (!e.isTrusted || e.isComposing || e.keyCode === 229) return false;
    if (!waitsForPaste(e) && !(isPasteKey(e) && this.launcherPastes)) return false;
    e.preventDefault();
    e.stopImmediatePropagation();
    const { key, code, ctrlKey, metaKey, shiftKey, altKey } = e;
    this.held.push({ key: { key, code, ctrlKey, metaKey, shiftKey, altKey } });
    return true;
  }

  // A click on a row or a button, reported by `report`: held behind a paste
  // on its way, as keys are, else left to go at once. A row clicked right
  // after Ctrl+V would otherwise act on the line without the paste, and the
  // paste land after it.
  holdsClick(report: () => void): boolean {
    if (!this.holding()) return false;
    this.held.push({ report });
    return true;
  }

  private holding(): boolean {
    return this.awaitedPaste !== null || this.held.length > 0;
  }

  apply(s: Snapshot): void {
    this.launcherPastes = s.launcherPastes === true;
    const sent = typeof s.inputText === "string" ? s.inputText : typeof s.inputHead === "string" ? s.inputHead : null;
    if (sent !== null && s.inputVersion > this.appliedVersion) {
      this.appliedVersion = s.inputVersion;
      // Typing the launcher had not seen when it set the text wins: the
      // edits on their way carry the box's whole text.
      if (!(s.inputSeq < this.seq)) {
        if (s.inputLarge === true) {
          this.showLarge(sent);
        } else {
          this.showSmall();
          if (this.box.value !== sent) this.box.value = sent;
        }
        let caret = this.box.value.length;
        const paste = this.launcherPaste;
        if (paste !== null && paste.seq === s.inputSeq && this.largeHead === null) {
          caret = Math.max(0, caret - paste.unitsAfter);
        }
        this.launcherPaste = null;
        this.box.setSelectionRange(caret, caret);
        // The launcher guessed the height from the line count; a long line
        // wraps into more rows than that.
        if (this.largeHead === null) {
          const height = this.contentHeight(sent);
          if (height !== s.inputHeight) this.send({ type: "height", height, version: s.inputVersion });
        }
      }
    }
    if (this.largeHead !== null && s.inputLarge === false && !(s.inputSeq < this.seq)) this.showSmall();
    this.sizeBadge.textContent = this.largeHead !== null ? sizeCaption(s.inputBytes ?? 0) : "";
    if (s.inputHeight !== this.shownHeight) {
      this.shownHeight = s.inputHeight;
      this.box.style.height = `${s.inputHeight}px`;
    }
    if (this.focusRequestsSeen !== null && s.focusRequests > this.focusRequestsSeen) this.focus();
    this.focusRequestsSeen = s.focusRequests;
    if (this.awaitedPaste !== null && !(s.inputSeq < this.awaitedPaste.seq)) this.pasteArrived();
  }

  private pasteArrived(): void {
    this.stopAwaiting();
    // Each key as if pressed now: the page's handlers see it again, and what
    // the field would have done by itself (typing, deleting) is done here,
    // since a key made by a script does nothing by itself. A key that leaves
    // another paste to the launcher holds the rest again.
    while (this.awaitedPaste === null && this.held.length > 0) {
      const next = this.held.shift()!;
      if ("report" in next) {
        next.report();
        continue;
      }
      const k = next.key;
      const press = new KeyboardEvent("keydown", { ...k, bubbles: true, cancelable: true });
      const target = document.activeElement ?? document.body;
      if (!target.dispatchEvent(press) || target !== this.box) continue;
      if (isTypedKey(k)) document.execCommand("insertText", false, k.key);
      else if (k.key === "Backspace") document.execCommand("delete");
      else if (k.key === "Delete") document.execCommand("forwardDelete");
    }
  }

  private stopAwaiting(): void {
    if (this.awaitedPaste !== null) clearTimeout(this.awaitedPaste.timer);
    this.awaitedPaste = null;
  }

  private onInput(e: InputEvent): void {
    if (this.largeHead !== null) {
      // A composition the box could not refuse: the text stays as it was.
      this.box.value = this.largeHead;
      return;
    }
    const expected = this.pastedText;
    this.pastedText = null;
    const text = this.box.value;
    // The paste event has already told the launcher about this change,
    // unless the field inserted something else than it was told.
    if (e.inputType === "insertFromPaste" && expected === text) return;
    this.send({ type: "edit", text, seq: ++this.seq, height: this.contentHeight(text) });
  }

  private onPaste(e: ClipboardEvent): void {
    this.pastedText = null;
    const pasted = e.clipboardData?.getData("text/plain") ?? "";
    if (pasted === "") return;
    if (this.largeHead !== null) {
      // Into a large text a paste goes to its end, as typing does.
      e.preventDefault();
      this.send({ type: "paste", text: pasted, seq: ++this.seq, height: this.shownHeight });
      return;
    }
    const newText = textAfterPaste(this.box.value, this.box.selectionStart, this.box.selectionEnd, pasted);
    // A paste at the end of the box is the launcher's default: the pasted
    // text is then sent once, not twice.
    const atEnd = this.box.selectionStart === this.box.value.length && this.box.selectionEnd === this.box.value.length;
    const large = newText.length > largeInputUnits;
    if (large) {
      e.preventDefault();
      this.showLarge(newText);
    } else {
      this.pastedText = newText;
    }
    const height = this.contentHeight(large ? this.box.value : newText);
    const seq = ++this.seq;
    this.send(atEnd ? { type: "paste", text: pasted, seq, height } : { type: "paste", text: pasted, newText, seq, height });
  }

  private pasteByLauncher(): void {
    const seq = ++this.seq;
    this.stopAwaiting();
    this.awaitedPaste = { seq, timer: setTimeout(() => this.pasteArrived(), pasteWaitMs) };
    if (this.largeHead !== null) {
      this.launcherPaste = null;
      this.send({ type: "paste-clipboard", seq });
      return;
    }
    const { selectionStart: start, selectionEnd: end } = this.box;
    this.launcherPaste = { seq, unitsAfter: this.box.value.length - end };
    this.send({ type: "paste-clipboard", seq, start, end });
  }

  // Typing into a large text adds to its end; deleting clears it all, since
  // the box cannot show what a deletion in the middle would take.
  private onLargeKey(e: KeyboardEvent): void {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === "Backspace" || e.key === "Delete") {
      e.preventDefault();
      this.clearLarge();
    } else if (isTypedKey(e)) {
      e.preventDefault();
      this.send({ type: "append", text: e.key, seq: ++this.seq });
    }
  }

  // Copying any part of the beginning the box shows copies the whole text,
  // which only the launcher has; cutting then clears it.
  private onLargeCopy(e: ClipboardEvent, cut: boolean): void {
    if (this.largeHead === null) return;
    e.preventDefault();
    this.send({ type: "copy-input" });
    if (cut) this.clearLarge();
  }

  private clearLarge(): void {
    this.showSmall();
    this.box.value = "";
    this.send({ type: "edit", text: "", seq: ++this.seq, height: this.contentHeight("") });
  }

  private showLarge(head: string): void {
    const shown = head.slice(0, inputHeadUnits);
    this.largeHead = shown;
    this.box.value = shown;
    this.box.classList.add("input-large");
    const end = shown.length;
    this.box.setSelectionRange(end, end);
  }

  private showSmall(): void {
    if (this.largeHead === null) return;
    this.largeHead = null;
    this.box.classList.remove("input-large");
    this.sizeBadge.textContent = "";
  }

  // The height the box's content needs, measured in a hidden twin of the box
  // so the box itself never changes size (or animates) while measuring.
  private contentHeight(text: string): number {
    if (text.length <= this.oneRow.units && this.largeHead === null && plainAsciiLine.test(text)) {
      return this.oneRow.height;
    }
    return this.measuredHeight(text);
  }

  // The longest run of one character that still fills one row.
  private findOneRow(): void {
    if (this.oneRow.units >= 0 || this.box.offsetWidth === 0) return;
    const height = this.measuredHeight("x");
    let fits = 1;
    let fitsNot = measuredPrefixUnits;
    while (fitsNot - fits > 1) {
      const middle = (fits + fitsNot) >> 1;
      if (this.measuredHeight("x".repeat(middle)) === height) fits = middle;
      else fitsNot = middle;
    }
    this.oneRow = { units: fits, height };
  }

  private measuredHeight(text: string): number {
    this.boxWidth ??= this.box.offsetWidth;
    this.measure.style.width = `${this.boxWidth}px`;
    if (text.length > measuredPrefixUnits) {
      this.measure.value = text.slice(0, measuredPrefixUnits);
      const prefixHeight = this.measure.scrollHeight;
      if (prefixHeight >= largestBoxHeight) {
        this.measure.value = "";
        return prefixHeight;
      }
    }
    this.measure.value = text;
    const height = this.measure.scrollHeight;
    this.measure.value = "";
    return height;
  }
}
