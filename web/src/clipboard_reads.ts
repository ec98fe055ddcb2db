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
//
// The launcher's own copies are written through this page, and the browser
// tells of each with the same event. The text is the launcher's already, so
// the event that a write brings is not news: reading a copy of 40 MB back
// held the page a second and took the browser another.

// Up to this many UTF-16 units a poll reads the clipboard whatever it was
// told: a read of this size takes well under a millisecond.
const kLargeText = 64 * 1024;
// How long after a write's end the browser's word of it may come. Chromium
// tells of it 25 ns per unit of the text later on an idle page (2.3 s at 70
// million units), and up to 80 ns while the launcher's page settles after a
// copy (3.3 s at 42 million): a second and 100 ns per unit. A change made
// elsewhere within it goes unseen until the focus comes back or the next
// change; with this page focused, only a program, not a person, copies then.
// A copy made in the page itself ends the wait. Where the word comes later,
// the text is read back and found unchanged, as before.
const kEchoMs = 1000;
const kEchoMsPerUnit = 100e-6;

export type ClipboardAnswer = { text: string | null } | { unchanged: true };

export class ClipboardReads {
  // The text last answered on this connection; undefined before the first.
  private last: string | null | undefined = undefined;
  private mayHaveChanged = true;
  private reading = false;
  private readonly toldOfChanges: boolean;
  // Until when a write's own change, not yet come, may come: 0 when none is
  // awaited, for ever while the write is under way.
  private echoUntil = 0;
  // Counts the changes that may have come, own writes' aside.
  private changes = 0;

  // The clipboard is missing outside a secure context; every read then
  // answers no text.
  constructor(
    private readonly clipboard: Clipboard | undefined,
    target: Window,
  ) {
    const changed = () => {
      this.mayHaveChanged = true;
      this.changes++;
    };
    const toldOfChange = () => {
      if (performance.now() < this.echoUntil) {
        this.echoUntil = 0;
        return;
      }
      changed();
    };
    const changedHere = () => {
      this.echoUntil = 0;
      changed();
    };
    this.toldOfChanges = clipboard !== undefined && "onclipboardchange" in clipboard;
    if (this.toldOfChanges) clipboard?.addEventListener("clipboardchange", toldOfChange);
    for (const event of ["focus", "copy", "cut"]) target.addEventListener(event, changedHere);
  }

  // Writes the launcher's `text`; whether the browser took it. The launcher
  // then holds the clipboard's text as it is: the next read answers
  // "unchanged" without reading, where it is large.
  async write(text: string): Promise<boolean> {
    if (this.clipboard === undefined) return false;
    this.echoUntil = Number.POSITIVE_INFINITY;
    const changes = this.changes;
    try {
      await this.clipboard.writeText(text);
    } catch {
      this.echoUntil = 0;
      return false;
    }
    this.last = text;
    // A change that came meanwhile may have come after the write.
    if (this.changes === changes) this.mayHaveChanged = false;
    if (this.echoUntil !== 0) this.echoUntil = performance.now() + kEchoMs + text.length * kEchoMsPerUnit;
    return true;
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
