// A result body of any size is drawn from a window of its lines: the
// launcher sends the markup of a few hundred lines, the panel stands in for
// the others with empty space of their estimated height, and asks for
// another window when the user scrolls out of the one it holds.

import type { LinesWindow } from "./protocol";

// Where the drawn window lies inside the panel's scrolled content.
export interface Placement {
  firstLine: number;
  lineCount: number;
  totalLines: number;
  lineHeight: number; // estimated height of each line not drawn
  blockTop: number; // top of the drawn lines
  blockHeight: number; // their measured height (long lines wrap)
}

// The line (fractional) at content offset `y`: measured inside the drawn
// block, estimated outside it.
export function lineAt(y: number, p: Placement): number {
  let line: number;
  if (y < p.blockTop) {
    line = p.firstLine - (p.blockTop - y) / p.lineHeight;
  } else if (y < p.blockTop + p.blockHeight && p.blockHeight > 0) {
    line = p.firstLine + ((y - p.blockTop) / p.blockHeight) * p.lineCount;
  } else {
    line = p.firstLine + p.lineCount + (y - p.blockTop - p.blockHeight) / p.lineHeight;
  }
  return Math.min(Math.max(line, 0), p.totalLines);
}

export interface LineRange {
  firstLine: number;
  lineCount: number;
}

// Lines kept beyond each edge of the visible ones when asking for a window,
// and how close to an edge of the held window the view may come before the
// next one is asked for.
export const windowMargin = 100;
export const edgeSlack = 25;

// The window to ask for so that the visible lines [first, end) are covered,
// or null when the window held covers them with room to spare.
export function windowToRequest(first: number, end: number, held: LinesWindow): LineRange | null {
  const wantFirst = Math.max(0, first - edgeSlack);
  const wantEnd = Math.min(held.totalLines, end + edgeSlack);
  if (held.firstLine <= wantFirst && held.firstLine + held.lineCount >= wantEnd) return null;
  const firstLine = Math.max(0, first - windowMargin);
  return { firstLine, lineCount: Math.max(0, end - first) + 2 * windowMargin };
}

// A scrolling panel that shows one window at a time.
export class LinePanel {
  readonly element: HTMLElement;
  private readonly before: HTMLElement;
  private readonly block: HTMLElement;
  private readonly after: HTMLElement;
  private held: LinesWindow | null = null;
  private lineHeight: number;
  private lastAsked: string | null = null;
  private checkPending = false;

  // `measureLines`: the line height is found from the first window drawn
  // (HTML lines differ in height) rather than fixed (text lines).
  constructor(
    className: string,
    fixedLineHeight: number,
    private readonly measureLines: boolean,
    private readonly ask: (range: LineRange) => void,
  ) {
    this.lineHeight = fixedLineHeight;
    this.element = document.createElement("div");
    this.element.className = className;
    // A region a keyboard can reach and scroll; a click still leaves the
    // focus in the input box (see the page's mousedown rule).
    this.element.tabIndex = 0;
    this.element.setAttribute("role", "region");
    this.element.setAttribute("aria-label", "Result");
    this.element.dataset["scrollRegion"] = "";
    this.before = document.createElement("div");
    this.block = document.createElement("div");
    this.block.className = "lines";
    this.after = document.createElement("div");
    this.element.append(this.before, this.block, this.after);
    this.element.addEventListener("scroll", () => this.scheduleCheck(), { passive: true });
  }

  show(win: LinesWindow): void {
    const held = this.held;
    if (
      held &&
      held.firstLine === win.firstLine &&
      held.lineCount === win.lineCount &&
      held.totalLines === win.totalLines &&
      held.html === win.html
    ) {
      return;
    }
    const measuring = this.measureLines && held === null;
    this.held = win;
    if (this.lastAsked?.startsWith(`${win.firstLine}:`)) this.lastAsked = null;
    // The launcher escapes and sanitises this markup; it is the one place
    // where the page inserts markup it was sent.
    this.block.innerHTML = win.html;
    // A rendered list item stands on its own line, outside any list: it is
    // read as the text it is.
    for (const item of this.block.querySelectorAll("li")) {
      if (!item.closest("ul, ol")) item.setAttribute("role", "none");
    }
    if (measuring && win.lineCount > 0) {
      const height = this.block.offsetHeight;
      if (height > 0) this.lineHeight = height / win.lineCount;
    }
    const rest = Math.max(0, win.totalLines - win.firstLine - win.lineCount);
    this.before.style.height = `${win.firstLine * this.lineHeight}px`;
    this.after.style.height = `${rest * this.lineHeight}px`;
    this.scheduleCheck();
  }

  private scheduleCheck(): void {
    if (this.checkPending) return;
    this.checkPending = true;
    requestAnimationFrame(() => {
      this.checkPending = false;
      this.check();
    });
  }

  private check(): void {
    const held = this.held;
    if (!held || !this.element.isConnected) return;
    const placement: Placement = {
      firstLine: held.firstLine,
      lineCount: held.lineCount,
      totalLines: held.totalLines,
      lineHeight: this.lineHeight,
      blockTop: this.block.offsetTop,
      blockHeight: this.block.offsetHeight,
    };
    const top = this.element.scrollTop;
    const first = Math.floor(lineAt(top, placement));
    const end = Math.ceil(lineAt(top + this.element.clientHeight, placement));
    const range = windowToRequest(first, end, held);
    if (!range) return;
    const key = `${range.firstLine}:${range.lineCount}`;
    if (key === this.lastAsked) return;
    this.lastAsked = key;
    this.ask(range);
  }
}
