// What a screen reader hears of the launcher without moving the focus: a
// polite live region that says the result's first line, an error, or that
// the result was copied. It speaks only when that text changes.

import { firstUnits } from "./dom";
import type { Snapshot } from "./protocol";

const announcedUnits = 200;

export function announcement(s: Snapshot): string {
  if (s.statusBar === "copied") return "Copied";
  const result = s.shownResult;
  if (result === null) return "";
  if (!result.success) return `Error: ${result.error ?? ""}`;
  // A result may be megabytes: look no further than its first line.
  const end = result.output.indexOf("\n");
  return firstUnits(end < 0 ? result.output : result.output.slice(0, end), announcedUnits);
}

export class Announcer {
  private said = "";

  constructor(private readonly region: HTMLElement) {}

  update(s: Snapshot): void {
    const text = announcement(s);
    if (text === this.said) return;
    this.said = text;
    this.region.textContent = text;
  }
}
