// The result area: header row, body (table, HTML, text or error) and the
// explanation panel.

import { byId, el, Region, setShown } from "./dom";
import { LinePanel, type LineRange } from "./line_window";
import type { OutputFormat, ResultArea, Snapshot } from "./protocol";

const formats: OutputFormat[] = ["formatted", "raw", "minified"];

// Text lines are 12 px at line height 1.625.
const textLineHeight = 12 * 1.625;
// HTML lines start from 13 px at 1.625 and are then measured.
const htmlLineHeight = 13 * 1.625;

interface Header {
  area: Pick<
    ResultArea,
    "headerTool" | "favorite" | "explainButton" | "swatch" | "chips" | "formatSwitch" | "markdownCopy"
  >;
  format: OutputFormat;
}

function drawHeader(row: HTMLElement, { area, format }: Header): void {
  const parts: Array<HTMLElement | null> = [];
  if (area.headerTool) parts.push(el("span", { class: "tool-badge" }, area.headerTool.name));
  if (area.swatch !== null) {
    const swatch = el("span", { class: "swatch" });
    // A colour property accepts no url(), so the text can load nothing.
    swatch.style.backgroundColor = area.swatch;
    parts.push(swatch);
  }
  for (const chip of area.chips) parts.push(el("span", { class: "chip" }, chip));
  if (area.headerTool) {
    parts.push(
      area.favorite
        ? el("button", { class: "star filled", target: "star", label: "Remove from favourites" }, "★")
        : el("button", { class: "star", target: "star", label: "Add to favourites" }, "☆"),
    );
  }
  if (area.explainButton) {
    parts.push(
      el(
        "button",
        { class: "explain-button", target: "explain", label: "Explain" },
        el("span", { class: "explain-mark gradient-text" }, "✦"),
        el("span", { class: "explain-word" }, " Explain"),
      ),
    );
  }
  if (area.formatSwitch) {
    parts.push(
      el(
        "div",
        { class: "format-switch" },
        ...formats.map((f) =>
          el("button", { class: f === format ? "format active" : "format", target: `format:${f}` }, f),
        ),
      ),
    );
  }
  if (area.markdownCopy) {
    parts.push(el("button", { class: "md-copy", target: "copy-md", title: "Copy as markdown", label: "Copy as Markdown" }, "📋 MD"));
  }
  row.replaceChildren(...parts.filter((p): p is HTMLElement => p !== null));
}

type FixedBody =
  | { kind: "table"; rows: Array<{ label: string; value: string }> }
  | { kind: "error"; text: string };

function fixedBodyElement(body: FixedBody): HTMLElement {
  if (body.kind === "error") return el("div", { class: "error-panel" }, body.text);
  return el(
    "div",
    { class: "kv-table" },
    ...body.rows.map((row, i) =>
      el(
        "button",
        { class: "kv-row", target: `table-row:${i}` },
        el("span", { class: "kv-label" }, row.label),
        el("span", { class: "kv-value" }, row.value),
        el("span", { class: "kv-hint" }, "copy"),
      ),
    ),
  );
}

export class ResultView {
  private readonly area = byId("result-area");
  private readonly headerRow = byId("result-header");
  private readonly bodySlot = byId("result-body");
  private readonly explainPanel = byId("explain-panel");
  private readonly explainText = byId("explain-text");
  private readonly explainCursor = byId("explain-cursor");

  private readonly header = new Region<Header>((h) => drawHeader(this.headerRow, h));
  private readonly fixedBody = new Region<FixedBody>((b) => {
    this.linePanel = null;
    this.bodySlot.replaceChildren(fixedBodyElement(b));
  });
  private linePanel: LinePanel | null = null;
  private linePanelIdentity = "";

  constructor(private readonly askView: (range: LineRange) => void) {}

  draw(s: Snapshot): void {
    const area = s.mainColumn === "result" ? s.result : null;
    setShown(this.area, area !== null);
    if (area === null) {
      // A result shown later is a new one: start its body afresh.
      this.dropBody();
      return;
    }
    this.header.update({
      area: {
        headerTool: area.headerTool,
        favorite: area.favorite,
        explainButton: area.explainButton,
        swatch: area.swatch,
        chips: area.chips,
        formatSwitch: area.formatSwitch,
        markdownCopy: area.markdownCopy,
      },
      format: s.outputFormat,
    });
    this.drawBody(s, area);
    this.drawExplanation(s);
  }

  private drawBody(s: Snapshot, area: ResultArea): void {
    switch (area.body) {
      case "table":
        this.fixedBody.update({ kind: "table", rows: area.table ?? [] });
        return;
      case "error":
        this.fixedBody.update({ kind: "error", text: area.error ?? "" });
        return;
      case "text":
      case "html": {
        const win = area.window ?? { firstLine: 0, lineCount: 0, totalLines: 0, html: "" };
        // Another result (or another display form of it) gets a new panel,
        // scrolled to its top.
        const identity = JSON.stringify([area.body, s.outputFormat, s.undoStack, s.shownResult]);
        if (!this.linePanel || identity !== this.linePanelIdentity) {
          this.fixedBody.forget();
          this.linePanel =
            area.body === "text"
              ? new LinePanel("text-panel", textLineHeight, false, this.askView)
              : new LinePanel("html-panel", htmlLineHeight, true, this.askView);
          this.linePanelIdentity = identity;
          this.bodySlot.replaceChildren(this.linePanel.element);
        }
        this.linePanel.show(win);
        return;
      }
    }
  }

  private dropBody(): void {
    if (this.bodySlot.firstChild) this.bodySlot.replaceChildren();
    this.linePanel = null;
    this.linePanelIdentity = "";
    this.fixedBody.forget();
    this.header.forget();
  }

  private drawExplanation(s: Snapshot): void {
    setShown(this.explainPanel, s.explainText !== "");
    if (this.explainText.textContent !== s.explainText) this.explainText.textContent = s.explainText;
    setShown(this.explainCursor, s.explainTyping);
  }
}
