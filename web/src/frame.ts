// The frame around the main column: title bar, sidebar, status bar and the
// two overlays.

import { byId, el, firstUnits, keyCap, Region, setShown } from "./dom";
import type { ClipboardItem, NamedTool, RecentEntry, SavedPipeline, Snapshot, StatusBarCase } from "./protocol";

const sidebarTextUnits = 36;
const sidebarClipboardRows = 5;
const sidebarRecentRows = 6;

interface SidebarLists {
  pipelines: SavedPipeline[];
  favorites: NamedTool[];
  clipboard: ClipboardItem[];
  recent: RecentEntry[];
}

function sidebarRow(target: string, text: string, badge: string | null | undefined): HTMLElement {
  return el(
    "button",
    { class: "sidebar-row", target },
    el("span", { class: "sidebar-row-text" }, text),
    badge ? el("span", { class: "badge" }, badge) : null,
  );
}

function sidebarSection(title: string, rows: HTMLElement[]): HTMLElement | null {
  if (rows.length === 0) return null;
  return el("section", { class: "sidebar-section" }, el("h2", { class: "sidebar-title" }, title), ...rows);
}

function drawSidebar(sidebar: HTMLElement, lists: SidebarLists): void {
  const sections = [
    sidebarSection(
      "⛓ Pipelines",
      lists.pipelines.map((p, i) => sidebarRow(`sidebar-pipeline:${i}`, p.name, null)),
    ),
    sidebarSection(
      "★ Favorites",
      lists.favorites.map((f) => sidebarRow(`sidebar-favorite:${f.toolId}`, f.name, null)),
    ),
    sidebarSection(
      "📋 Clipboard",
      lists.clipboard.map((c, i) =>
        sidebarRow(`sidebar-clipboard:${i}`, firstUnits(c.text, sidebarTextUnits), c.detectedTool),
      ),
    ),
    sidebarSection(
      "🕐 Recent",
      lists.recent.map((r, i) =>
        sidebarRow(`sidebar-recent:${i}`, firstUnits(r.command, sidebarTextUnits), r.toolId),
      ),
    ),
  ];
  sidebar.replaceChildren(...sections.filter((s): s is HTMLElement => s !== null));
}

function hints(...parts: Array<[string, string]>): Node[] {
  return parts.flatMap(([cap, word]) => [keyCap(cap), document.createTextNode(word)]);
}

function drawStatusLeft(left: HTMLElement, which: StatusBarCase): void {
  switch (which) {
    case "copied":
      left.replaceChildren(el("span", { class: "status-copied" }, "✓ Copied"));
      return;
    case "running":
      left.replaceChildren(
        el("span", { class: "ready-dot" }),
        "Running… ",
        ...hints(["esc", " clear"]),
      );
      return;
    case "result":
      left.replaceChildren(
        ...hints(["↵", " copy "], ["⌘↵", " re-run "], ["⌘E", " explain "], ["esc", " clear"]),
      );
      return;
    case "suggestions":
      left.replaceChildren(...hints(["tab", " select "], ["↑↓", " nav "], ["↵", " run"]));
      return;
    case "ready":
      left.replaceChildren(
        el("span", { class: "ready-dot" }),
        "Ready ",
        ...hints(["⌘1-9", " tools "], ["/", " cmds "], ["⌘,", " settings"]),
      );
      return;
  }
}

export class Frame {
  private readonly settingsButton = byId("settings-button");
  private readonly sidebarButton = byId("sidebar-button");
  private readonly sidebar = byId("sidebar");
  private readonly statusLeft = byId("status-left");
  private readonly statusRight = byId("status-right");
  private readonly settingsOverlay = byId("settings-overlay");
  private readonly welcomeOverlay = byId("welcome-overlay");
  private readonly themeDark = byId("theme-dark");
  private readonly themeLight = byId("theme-light");
  private readonly toolsAvailable = byId("tools-available");
  private readonly startAtLoginRow = byId("start-at-login-row");
  private readonly startAtLogin = byId("start-at-login");

  private readonly sidebarLists = new Region<SidebarLists>((lists) => drawSidebar(this.sidebar, lists));
  private readonly statusCase = new Region<StatusBarCase>((which) => drawStatusLeft(this.statusLeft, which));

  draw(s: Snapshot): void {
    const root = document.documentElement;
    if (root.dataset["theme"] !== s.theme) root.dataset["theme"] = s.theme;

    this.settingsButton.classList.toggle("active", s.settingsOpen);
    this.sidebarButton.classList.toggle("active", s.sidebarOpen);

    setShown(this.sidebar, s.sidebarOpen);
    if (s.sidebarOpen) {
      this.sidebarLists.update({
        pipelines: s.savedPipelines,
        favorites: s.favorites,
        clipboard: s.clipboardItems.slice(0, sidebarClipboardRows),
        recent: s.recentHistory.slice(0, sidebarRecentRows),
      });
    }

    this.statusCase.update(s.statusBar);
    const count = `${s.toolCount} tools`;
    if (this.statusRight.textContent !== count) this.statusRight.textContent = count;

    setShown(this.settingsOverlay, s.settingsOpen);
    this.themeDark.classList.toggle("active", s.theme === "dark");
    this.themeLight.classList.toggle("active", s.theme === "light");
    setShown(this.startAtLoginRow, typeof s.startAtLogin === "boolean");
    const on = s.startAtLogin === true ? "true" : "false";
    if (this.startAtLogin.getAttribute("aria-checked") !== on) this.startAtLogin.setAttribute("aria-checked", on);
    const available = `${s.toolCount} available`;
    if (this.toolsAvailable.textContent !== available) this.toolsAvailable.textContent = available;

    setShown(this.welcomeOverlay, s.onboardingOpen);
  }
}
