// The messages between this page and the launcher. The launcher decides
// everything; the page draws its snapshots and reports what the user did.

export type OutputFormat = "formatted" | "raw" | "minified";
export type ThemeName = "dark" | "light";
export type MainColumn = "empty" | "suggestions" | "result";
export type StatusBarCase = "copied" | "running" | "result" | "suggestions" | "ready";
export type BodyKind = "table" | "html" | "text" | "error";

export interface ShownResult {
  success: boolean;
  output: string;
  outputLength: number;
  error?: string | null;
  copyValue?: string | null;
  meta: Array<[string, string]>;
}

export interface SuggestionRow {
  toolId: string;
  label: string;
  description: string;
  score: number;
  auto: boolean;
}

export interface NamedTool {
  toolId: string;
  name: string;
}

export interface ClipboardItem {
  id: string;
  text: string;
  detectedTool?: string | null;
}

export interface SavedPipeline {
  id: string;
  name: string;
  toolIds: string[];
}

export interface RecentEntry {
  id: string;
  command: string;
  toolId: string;
  timestamp: number;
}

export interface QuickRunTool {
  toolId: string;
  caption: string;
}

export interface LinesWindow {
  firstLine: number;
  lineCount: number;
  totalLines: number;
  html: string;
}

export interface ResultArea {
  headerTool: { id: string; name: string } | null;
  favorite: boolean;
  explainButton: boolean;
  swatch: string | null;
  chips: string[];
  formatSwitch: boolean;
  markdownCopy: boolean;
  body: BodyKind;
  table?: Array<{ label: string; value: string }> | null;
  error?: string | null;
  window?: LinesWindow | null;
}

export interface Snapshot {
  type: "snapshot";
  inputText?: string;
  // In place of inputText when the launcher's text is longer than the box
  // takes (largeInputUnits): its beginning.
  inputHead?: string;
  inputLarge?: boolean;
  inputBytes?: number;
  // The launcher reads the system clipboard itself: a paste key is left to
  // it, so that no text crosses from the clipboard through the page.
  launcherPastes?: boolean;
  inputVersion: number;
  // The last edit or paste `seq` the launcher had taken in.
  inputSeq: number;
  inputHeight: number;
  focusRequests: number;
  copyCount: number;
  shownResult: ShownResult | null;
  suggestions: SuggestionRow[];
  selectedIndex: number;
  copied: boolean;
  sidebarOpen: boolean;
  settingsOpen: boolean;
  startAtLogin: boolean | null;
  onboardingOpen: boolean;
  explainText: string;
  explainTyping: boolean;
  outputFormat: OutputFormat;
  theme: ThemeName;
  chainSteps: NamedTool[];
  pipeTargets: NamedTool[];
  clipboardItems: ClipboardItem[];
  savedPipelines: SavedPipeline[];
  recentHistory: RecentEntry[];
  favoriteIds: string[];
  favorites: NamedTool[];
  undoStack: number;
  toolCount: number;
  quickRunTools: QuickRunTool[];
  mainColumn: MainColumn;
  statusBar: StatusBarCase;
  result: ResultArea | null;
}

// Events the page sends.
export type PageEvent =
  | { type: "hello" }
  | { type: "edit"; text: string; seq: number; height: number }
  | { type: "paste"; text: string; newText?: string; seq: number; height: number }
  | { type: "paste-clipboard"; seq: number; start?: number; end?: number }
  | { type: "height"; height: number; version: number }
  | { type: "append"; text: string; seq: number }
  | { type: "copy-input" }
  | {
      type: "key";
      key: string;
      code: string;
      cmd: boolean;
      ctrl: boolean;
      shift: boolean;
      alt: boolean;
      inInput: boolean;
    }
  | { type: "click"; target: string }
  | { type: "view"; firstLine: number; lineCount: number }
  | { type: "clipboard-text"; id: number; text: string | null }
  | { type: "clipboard-text"; id: number; unchanged: true }
  | { type: "clipboard-written"; id: number; ok: boolean };

// Requests from the browser edition's host to use the browser's clipboard.
export type ClipboardRequest =
  | { type: "clipboard-read"; id: number }
  | { type: "clipboard-write"; id: number; text: string };

export type HostMessage =
  | { kind: "snapshot"; snapshot: Snapshot }
  | { kind: "clipboard"; request: ClipboardRequest }
  | { kind: "ignored" };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Sorts one message from the host; anything unknown or malformed is ignored
// rather than trusted.
export function classifyHostMessage(text: string): HostMessage {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { kind: "ignored" };
  }
  if (!isObject(value)) return { kind: "ignored" };
  const id = value["id"];
  switch (value["type"]) {
    case "snapshot":
      return { kind: "snapshot", snapshot: value as unknown as Snapshot };
    case "clipboard-read":
      if (typeof id !== "number") return { kind: "ignored" };
      return { kind: "clipboard", request: { type: "clipboard-read", id } };
    case "clipboard-write": {
      const written = value["text"];
      if (typeof id !== "number" || typeof written !== "string") return { kind: "ignored" };
      return { kind: "clipboard", request: { type: "clipboard-write", id, text: written } };
    }
    default:
      return { kind: "ignored" };
  }
}
