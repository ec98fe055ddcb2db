// The command input box. The user's edits go to the launcher as they
// happen; the launcher's own changes come back in snapshots and overwrite
// the box only when they are newer than the last one applied, so fast typing
// is never clobbered by an answer to an older keystroke.

import { boxSuppresses } from "./keys";
import type { PageEvent, Snapshot } from "./protocol";

// The launcher never makes the box taller than this.
const largestBoxHeight = 160;
// Past this many characters only a prefix is measured: its height alone
// already passes the box's largest height.
const measuredPrefixUnits = 4096;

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

  constructor(
    private readonly box: HTMLTextAreaElement,
    private readonly measure: HTMLTextAreaElement,
    private readonly send: (event: PageEvent) => void,
  ) {
    box.addEventListener("input", (e) => this.onInput(e as InputEvent));
    box.addEventListener("paste", (e) => this.onPaste(e));
    box.addEventListener("keydown", (e) => {
      if (e.isComposing || e.keyCode === 229) return;
      if (boxSuppresses(e)) e.preventDefault();
    });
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
  }

  apply(s: Snapshot): void {
    if (typeof s.inputText === "string" && s.inputVersion > this.appliedVersion) {
      this.appliedVersion = s.inputVersion;
      // Typing the launcher had not seen when it set the text wins: the
      // edits on their way carry the box's whole text.
      if (!(s.inputSeq < this.seq)) {
        if (this.box.value !== s.inputText) this.box.value = s.inputText;
        const end = this.box.value.length;
        this.box.setSelectionRange(end, end);
      }
    }
    if (s.inputHeight !== this.shownHeight) {
      this.shownHeight = s.inputHeight;
      this.box.style.height = `${s.inputHeight}px`;
    }
    if (this.focusRequestsSeen !== null && s.focusRequests > this.focusRequestsSeen) this.focus();
    this.focusRequestsSeen = s.focusRequests;
  }

  private onInput(e: InputEvent): void {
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
    const newText = textAfterPaste(this.box.value, this.box.selectionStart, this.box.selectionEnd, pasted);
    this.pastedText = newText;
    // A paste at the end of the box is the launcher's default: the pasted
    // text is then sent once, not twice.
    const atEnd = this.box.selectionStart === this.box.value.length && this.box.selectionEnd === this.box.value.length;
    const height = this.contentHeight(newText);
    const seq = ++this.seq;
    this.send(atEnd ? { type: "paste", text: pasted, seq, height } : { type: "paste", text: pasted, newText, seq, height });
  }

  // The height the box's content needs, measured in a hidden twin of the box
  // so the box itself never changes size (or animates) while measuring.
  private contentHeight(text: string): number {
    this.measure.style.width = `${this.box.offsetWidth}px`;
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
