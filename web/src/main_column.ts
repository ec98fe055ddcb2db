// The main column under the input box: the suggestion list or the
// empty-state panel, the chain-steps row, the result area and the pipe-to row.

import { byId, el, firstUnits, keyCap, type Props, Region, setShown } from "./dom";
import type { NamedTool, QuickRunTool, RecentEntry, Snapshot, SuggestionRow } from "./protocol";
import { ResultView } from "./result_view";
import type { LineRange } from "./line_window";

const emptyStateRecentRows = 3;
const emptyStateCommandUnits = 60;

// A suggestion row as the listbox's option, which the input box names as its
// active descendant when it is selected.
function option(id: string, props: Props, ...children: Array<Node | null>): HTMLElement {
  const row = el("button", props, ...children);
  row.id = id;
  row.setAttribute("role", "option");
  row.setAttribute("aria-selected", "false");
  return row;
}

function drawSuggestions(list: HTMLElement, rows: SuggestionRow[]): void {
  list.replaceChildren(
    ...rows.map((row, i) =>
      option(
        `suggestion-${i}`,
        { class: "suggestion", target: `suggestion:${i}` },
        el("span", { class: "suggestion-label" }, row.label),
        el("span", { class: "suggestion-description" }, row.description),
        row.auto ? el("span", { class: "auto-badge" }, "auto") : null,
      ),
    ),
  );
}

interface EmptyState {
  recent: RecentEntry[];
  quick: QuickRunTool[];
}

function drawEmptyState(panel: HTMLElement, state: EmptyState): void {
  const recent =
    state.recent.length === 0
      ? null
      : el(
          "div",
          { class: "recent-block" },
          el("h2", { class: "recent-heading" }, "Recent"),
          ...state.recent.map((entry, i) =>
            el(
              "button",
              { class: "recent-row", target: `recent:${i}` },
              el("span", { class: "recent-command" }, firstUnits(entry.command, emptyStateCommandUnits)),
              el("span", { class: "badge" }, entry.toolId),
            ),
          ),
        );
  const quick = el(
    "div",
    { class: "quick-tools" },
    ...state.quick.map((tool, i) =>
      el(
        "button",
        { class: "quick-tool", target: `quick:${i + 1}` },
        tool.caption,
        keyCap(`⌘${i + 1}`),
      ),
    ),
  );
  panel.replaceChildren(...(recent ? [recent, quick] : [quick]));
}

function drawChainSteps(row: HTMLElement, steps: NamedTool[]): void {
  const parts: Node[] = [];
  steps.forEach((step, i) => {
    if (i > 0) parts.push(el("span", { class: "chain-arrow" }, "→"));
    parts.push(el("span", { class: "chain-step" }, step.name));
  });
  if (steps.length >= 2) parts.push(el("button", { class: "chain-save", target: "chain-save" }, "💾 Save"));
  row.replaceChildren(...parts);
}

function drawPipeTargets(row: HTMLElement, targets: NamedTool[]): void {
  row.replaceChildren(
    el("span", { class: "pipe-label" }, "Pipe to →"),
    ...targets.map((t) => el("button", { class: "pipe-button", target: `pipe:${t.toolId}` }, t.name)),
  );
}

export class MainColumn {
  private readonly suggestionList = byId("suggestions");
  private readonly emptyState = byId("empty-state");
  private readonly chainRow = byId("chain-steps");
  private readonly pipeRow = byId("pipe-to");
  private readonly combobox = byId("input");
  private readonly result: ResultView;
  private shownSelection = -1;
  // The list's scroll offset as last set or seen. Reading it, or a row's
  // place, right after the rows changed would force a layout in the middle
  // of the key press that changed them.
  private listScrollTop = 0;

  private readonly suggestionRows = new Region<SuggestionRow[]>((rows) => {
    drawSuggestions(this.suggestionList, rows);
    this.shownSelection = -1;
  });
  private readonly emptyStateContent = new Region<EmptyState>((state) => drawEmptyState(this.emptyState, state));
  private readonly chainSteps = new Region<NamedTool[]>((steps) => drawChainSteps(this.chainRow, steps));
  private readonly pipeTargets = new Region<NamedTool[]>((targets) => drawPipeTargets(this.pipeRow, targets));

  constructor(askView: (range: LineRange) => void) {
    this.result = new ResultView(askView);
    this.suggestionList.addEventListener(
      "scroll",
      () => {
        this.listScrollTop = this.suggestionList.scrollTop;
      },
      { passive: true },
    );
  }

  draw(s: Snapshot): void {
    const suggesting = s.mainColumn === "suggestions";
    setShown(this.suggestionList, suggesting);
    this.combobox.setAttribute("aria-expanded", String(suggesting));
    if (!suggesting) this.combobox.removeAttribute("aria-activedescendant");
    if (suggesting) {
      this.suggestionRows.update(s.suggestions);
      this.select(s.selectedIndex);
    }

    const empty = s.mainColumn === "empty";
    setShown(this.emptyState, empty);
    if (empty) {
      this.emptyStateContent.update({
        recent: s.recentHistory.slice(0, emptyStateRecentRows),
        quick: s.quickRunTools,
      });
    }

    setShown(this.chainRow, s.chainSteps.length > 0);
    if (s.chainSteps.length > 0) this.chainSteps.update(s.chainSteps);

    this.result.draw(s);

    const piping = s.mainColumn === "result" && s.shownResult?.success === true && s.pipeTargets.length > 0;
    setShown(this.pipeRow, piping);
    if (piping) this.pipeTargets.update(s.pipeTargets);
  }

  // Scrolls the list alone (never the window) so that the row shows.
  private keepInView(row: HTMLElement, index: number): void {
    // The first row of an unscrolled list is in view: nothing to read.
    if (index === 0 && this.listScrollTop === 0) return;
    const list = this.suggestionList;
    const top = row.offsetTop;
    const bottom = top + row.offsetHeight;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
    this.listScrollTop = list.scrollTop;
  }

  private select(index: number): void {
    if (index === this.shownSelection) return;
    const rows = this.suggestionList.children;
    const previous = rows[this.shownSelection];
    previous?.classList.remove("selected");
    previous?.setAttribute("aria-selected", "false");
    const row = rows[index] as HTMLElement | undefined;
    if (row) {
      row.classList.add("selected");
      row.setAttribute("aria-selected", "true");
      this.combobox.setAttribute("aria-activedescendant", row.id);
      this.keepInView(row, index);
    } else {
      this.combobox.removeAttribute("aria-activedescendant");
    }
    this.shownSelection = index;
  }
}
