// The page's reads of the clipboard for the launcher, which polls it every
// second in the browser edition. A text the launcher already has from this
// page is answered "unchanged" rather than sent again.
//
// Reading costs time in proportion to the text: about 3.3 s for 100 MB in
// Chromium, while keys wait behind it. So a large text is read again only
// when the clipboard may have changed since: the browser said so with a
// "clipboardchange" event, or the page regained the focus (the event reaches
// a focused page only). A small text, or a browser without the event, is read
// on every poll, which costs nothing worth saving and trusts no event. The
// same knowledge lets a paste of a large text be left to the launcher.

// Up to this many UTF-16 units a poll reads the clipboard whatever it was
// told: a read of this size takes well under a millisecond.
const kLargeText = 64 * 1024;

export type ClipboardAnswer = { text: string | null } | { unchanged: true };

export class ClipboardReads {
  // The text last answered on this connection; undefined before the first.
  private last: string | null | undefined = undefined;
  private mayHaveChanged = true;
  private reading = false;
  private readonly toldOfChanges: boolean;

  // The clipboard is missing outside a secure context; every read then
  // answers no text.
  constructor(
    private readonly clipboard: Clipboard | undefined,
    target: Window,
  ) {
    const changed = () => {
      this.mayHaveChanged = true;
    };
    this.toldOfChanges = clipboard !== undefined && "onclipboardchange" in clipboard;
    if (this.toldOfChanges) clipboard?.addEventListener("clipboardchange", changed);
    target.addEventListener("focus", changed);
  }

  // A new connection's launcher has none of the page's texts.
  forget(): void {
    this.last = undefined;
  }

  // Whether the launcher holds the clipboard's large text as it is now: a
  // paste key can then leave the paste to the launcher, and the page need
  // not take megabytes from the clipboard only to send them back. Not while
  // a read is under way: the launcher would wait for its answer, which may
  // take seconds.
  launcherHasText(): boolean {
    return !this.reading && this.knownUnchanged();
  }

  async read(): Promise<ClipboardAnswer> {
    if (this.knownUnchanged()) return { unchanged: true };
    // Cleared before the read, so that a change during it is not lost.
    this.mayHaveChanged = false;
    this.reading = true;
    let text: string | null = null;
    try {
      text = (await this.clipboard?.readText()) ?? null;
    } catch {
      text = null;
    } finally {
      this.reading = false;
    }
    if (text !== null && text === this.last) return { unchanged: true };
    this.last = text;
    return { text };
  }

  private knownUnchanged(): boolean {
    return (
      this.toldOfChanges &&
      !this.mayHaveChanged &&
      typeof this.last === "string" &&
      this.last.length > kLargeText
    );
  }
}
