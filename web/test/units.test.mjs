// The page's pure rules: which keys it reports and suppresses, what a paste
// leaves in the box, which window of lines it asks for, how it sorts the
// host's messages, where it connects, and the silent clip's bytes.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { loadModule } from "./load_ts.mjs";

const keys = await loadModule("src/keys.ts");
const inputBox = await loadModule("src/input_box.ts");
const lineWindow = await loadModule("src/line_window.ts");
const protocol = await loadModule("src/protocol.ts");
const transport = await loadModule("src/transport.ts");
const clip = await loadModule("src/silent_clip.ts");
const captions = await loadModule("src/captions.ts");

function press(key, code, mods = "") {
  return {
    key,
    code,
    metaKey: mods.includes("cmd"),
    ctrlKey: mods.includes("ctrl"),
    shiftKey: mods.includes("shift"),
    altKey: mods.includes("alt"),
  };
}

describe("key presses", () => {
  // suppress/stop: the window-wide handler; box: the input box's handler;
  // reported: sent to the launcher; waits: held while a paste left to the
  // launcher is on its way.
  const cases = [
    { name: "Cmd+1 runs a quick tool, seen by no one else", k: press("1", "Digit1", "cmd"), suppress: true, stop: true, box: false, reported: true, waits: true },
    { name: "Ctrl+Shift+9 counts as Cmd+9", k: press("(", "Digit9", "ctrl shift"), suppress: true, stop: true, box: false, reported: true, waits: true },
    { name: "keypad digits are no quick tools", k: press("1", "Numpad1", "cmd"), suppress: false, stop: false, box: false, reported: true, waits: false },
    { name: "Cmd+Z never undoes typing", k: press("z", "KeyZ", "cmd"), suppress: true, stop: false, box: false, reported: true, waits: true },
    { name: "commands go by position on other layouts", k: press("в", "KeyD", "cmd"), suppress: true, stop: false, box: false, reported: true, waits: true },
    { name: "Cmd+comma", k: press(",", "Comma", "cmd alt"), suppress: true, stop: false, box: false, reported: true, waits: true },
    { name: "Cmd+C keeps copying", k: press("c", "KeyC", "cmd"), suppress: false, stop: false, box: false, reported: true, waits: false },
    { name: "Ctrl+V keeps pasting", k: press("v", "KeyV", "ctrl"), suppress: false, stop: false, box: false, reported: true, waits: false },
    { name: "Alt alone is no command", k: press("z", "KeyZ", "alt"), suppress: false, stop: false, box: false, reported: false, waits: false },
    { name: "plain letters are the box's", k: press("w", "KeyW"), suppress: false, stop: false, box: false, reported: false, waits: true },
    { name: "pressing Cmd itself says nothing", k: press("Meta", "MetaLeft", "cmd"), suppress: false, stop: false, box: false, reported: false, waits: false },
    { name: "Shift+Enter inserts no line break", k: press("Enter", "Enter", "shift"), suppress: false, stop: false, box: true, reported: true, waits: true },
    { name: "Cmd+Enter", k: press("Enter", "NumpadEnter", "cmd"), suppress: false, stop: false, box: true, reported: true, waits: true },
    { name: "Tab keeps the focus", k: press("Tab", "Tab", "shift"), suppress: false, stop: false, box: true, reported: true, waits: true },
    { name: "arrows keep the caret", k: press("ArrowDown", "ArrowDown"), suppress: false, stop: false, box: true, reported: true, waits: true },
    { name: "Escape keeps its default", k: press("Escape", "Escape"), suppress: false, stop: false, box: false, reported: true, waits: true },
    { name: "ArrowLeft is the box's own", k: press("ArrowLeft", "ArrowLeft"), suppress: false, stop: false, box: false, reported: false, waits: false },
    { name: "Backspace deletes", k: press("Backspace", "Backspace"), suppress: false, stop: false, box: false, reported: false, waits: true },
    { name: "an astral character types", k: press("\u{1F600}", ""), suppress: false, stop: false, box: false, reported: false, waits: true },
    { name: "Shift+Insert pastes", k: press("Insert", "Insert", "shift"), suppress: false, stop: false, box: false, reported: false, waits: false },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(keys.windowKeyAction(c.k), { suppress: c.suppress, stop: c.stop });
      assert.equal(keys.boxSuppresses(c.k), c.box);
      assert.equal(keys.isReported(c.k), c.reported);
      assert.equal(keys.waitsForPaste(c.k), c.waits);
    });
  }
});

describe("text after a paste", () => {
  const cases = [
    { name: "into an empty box", value: "", start: 0, end: 0, pasted: "eyJ", want: "eyJ" },
    { name: "at the caret", value: "jwt ", start: 4, end: 4, pasted: "tok", want: "jwt tok" },
    { name: "in the middle", value: "ab", start: 1, end: 1, pasted: "X", want: "aXb" },
    { name: "over a selection", value: "json old", start: 5, end: 8, pasted: "[1]", want: "json [1]" },
    { name: "line breaks as the box stores them", value: "", start: 0, end: 0, pasted: "a\r\nb\rc\nd", want: "a\nb\nc\nd" },
    { name: "astral characters stay whole", value: "😀", start: 2, end: 2, pasted: "😀", want: "😀😀" },
  ];
  for (const c of cases) {
    test(c.name, () => assert.equal(inputBox.textAfterPaste(c.value, c.start, c.end, c.pasted), c.want));
  }
});

describe("line windows", () => {
  const lh = 19.5;
  // 200 lines from line 1000 of 50000, drawn at their estimated place.
  const placed = { firstLine: 1000, lineCount: 200, totalLines: 50000, lineHeight: lh, blockTop: 14 + 1000 * lh };

  const lineCases = [
    { name: "above the drawn lines", p: { ...placed, blockHeight: 200 * lh }, y: 14 + 500 * lh, want: 500 },
    { name: "inside them", p: { ...placed, blockHeight: 200 * lh }, y: placed.blockTop + 50 * lh, want: 1050 },
    // Wrapped lines make the block twice as tall: halfway down is line 1100.
    { name: "inside wrapped lines", p: { ...placed, blockHeight: 400 * lh }, y: placed.blockTop + 200 * lh, want: 1100 },
    { name: "below them, past their real height", p: { ...placed, blockHeight: 400 * lh }, y: placed.blockTop + 400 * lh + 10 * lh, want: 1210 },
    { name: "never before the first line", p: { ...placed, blockHeight: 200 * lh }, y: -50, want: 0 },
    { name: "never past the last", p: { ...placed, blockHeight: 200 * lh }, y: 1e9, want: 50000 },
  ];
  for (const c of lineCases) {
    test(`line at an offset: ${c.name}`, () => assert.ok(Math.abs(lineWindow.lineAt(c.y, c.p) - c.want) < 1e-6));
  }

  const held = { firstLine: 1000, lineCount: 200, totalLines: 50000, html: "" };
  const m = lineWindow.windowMargin;
  const requestCases = [
    { name: "well inside: nothing to ask", first: 1050, end: 1070, held, want: null },
    { name: "near the end of the window", first: 1170, end: 1190, held, want: { firstLine: 1170 - m, lineCount: 20 + 2 * m } },
    { name: "near its start", first: 1010, end: 1030, held, want: { firstLine: 1010 - m, lineCount: 20 + 2 * m } },
    { name: "far away", first: 30000, end: 30020, held, want: { firstLine: 30000 - m, lineCount: 20 + 2 * m } },
    { name: "at the top, from line 0", first: 10, end: 30, held, want: { firstLine: 0, lineCount: 20 + 2 * m } },
    { name: "a whole small body", first: 0, end: 12, held: { firstLine: 0, lineCount: 12, totalLines: 12, html: "" }, want: null },
    { name: "the last lines of a body", first: 49980, end: 50000, held: { ...held, firstLine: 49900, lineCount: 100 }, want: null },
  ];
  for (const c of requestCases) {
    test(`window to ask for: ${c.name}`, () => assert.deepEqual(lineWindow.windowToRequest(c.first, c.end, c.held), c.want));
  }
});

describe("messages from the host", () => {
  const cases = [
    { name: "a snapshot", text: '{"type":"snapshot","inputVersion":3}', kind: "snapshot" },
    { name: "a clipboard read", text: '{"type":"clipboard-read","id":7}', kind: "clipboard", request: { type: "clipboard-read", id: 7 } },
    { name: "a clipboard write", text: '{"type":"clipboard-write","id":8,"text":"x"}', kind: "clipboard", request: { type: "clipboard-write", id: 8, text: "x" } },
    { name: "a read without a numeric id", text: '{"type":"clipboard-read","id":"7"}', kind: "ignored" },
    { name: "a write without text", text: '{"type":"clipboard-write","id":8,"text":null}', kind: "ignored" },
    { name: "an unknown type", text: '{"type":"reload"}', kind: "ignored" },
    { name: "no type", text: '{"inputVersion":3}', kind: "ignored" },
    { name: "an array", text: '[{"type":"snapshot"}]', kind: "ignored" },
    { name: "null", text: "null", kind: "ignored" },
    { name: "not JSON", text: "{snapshot", kind: "ignored" },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const m = protocol.classifyHostMessage(c.text);
      assert.equal(m.kind, c.kind);
      if (c.request) assert.deepEqual(m.request, c.request);
    });
  }
});

describe("the browser edition's socket address", () => {
  const cases = [
    { protocol: "http:", host: "127.0.0.1:8123", search: "?token=ab12", want: "ws://127.0.0.1:8123/ws?token=ab12" },
    { protocol: "https:", host: "example.test", search: "?x=1&token=t", want: "wss://example.test/ws?token=t" },
    { protocol: "http:", host: "127.0.0.1:1", search: "?token=a%2Bb%26c", want: "ws://127.0.0.1:1/ws?token=a%2Bb%26c" },
    { protocol: "http:", host: "127.0.0.1:1", search: "", want: "ws://127.0.0.1:1/ws?token=" },
  ];
  for (const c of cases) {
    test(`${c.protocol}//${c.host}${c.search}`, () => assert.equal(transport.socketUrl(c), c.want));
  }
});

test("the silent clip is a 44-byte mono 16-bit 8000 Hz PCM wave with no samples", () => {
  const bytes = clip.silentWave();
  assert.equal(bytes.length, 44);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const ascii = (at, n) => String.fromCharCode(...bytes.slice(at, at + n));
  assert.equal(ascii(0, 4), "RIFF");
  assert.equal(view.getUint32(4, true), bytes.length - 8);
  assert.equal(ascii(8, 4), "WAVE");
  assert.equal(ascii(12, 4), "fmt ");
  assert.equal(view.getUint32(16, true), 16);
  const format = {
    pcm: view.getUint16(20, true),
    channels: view.getUint16(22, true),
    rate: view.getUint32(24, true),
    byteRate: view.getUint32(28, true),
    blockAlign: view.getUint16(32, true),
    bits: view.getUint16(34, true),
  };
  assert.deepEqual(format, { pcm: 1, channels: 1, rate: 8000, byteRate: 16000, blockAlign: 2, bits: 16 });
  assert.equal(ascii(36, 4), "data");
  assert.equal(view.getUint32(40, true), 0);

  const url = clip.silentWaveDataUrl();
  const prefix = "data:audio/wav;base64,";
  assert.ok(url.startsWith(prefix));
  assert.deepEqual(new Uint8Array(Buffer.from(url.slice(prefix.length), "base64")), bytes);
});

test("the clip is prepared once, after a quiet second and not while a person types", (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const page = new EventTarget();
  let prepared = 0;
  clip.onceQuiet(page, ["keydown", "paste"], 1000, () => prepared++);
  const steps = [
    [600, "keydown", 0],
    [900, "paste", 0],
    [999, null, 0],
    [1, null, 1],
    [1000, "keydown", 1], // listeners gone: no second run
    [1000, null, 1],
  ];
  for (const [ms, kind, want] of steps) {
    t.mock.timers.tick(ms);
    if (kind) page.dispatchEvent(new Event(kind));
    assert.equal(prepared, want, `after ${ms} ms${kind ? ` and a ${kind}` : ""}`);
  }
});

describe("key captions", () => {
  const cases = [
    { text: "⌘E", mac: "⌘E", other: "Ctrl+E" },
    { text: "⌘+Enter", mac: "⌘+Enter", other: "Ctrl+Enter" },
    { text: "⌘N / ⌘L", mac: "⌘N / ⌘L", other: "Ctrl+N / Ctrl+L" },
    { text: "⌘1-9", mac: "⌘1-9", other: "Ctrl+1-9" },
    { text: "Shift+Tab", mac: "Shift+Tab", other: "Shift+Tab" },
  ];
  for (const c of cases) {
    test(c.text, () => {
      assert.equal(captions.platformCaption(c.text, true), c.mac);
      assert.equal(captions.platformCaption(c.text, false), c.other);
    });
  }
  test("the platform and its global shortcut", () => {
    assert.equal(captions.isMacPlatform("MacIntel"), true);
    assert.equal(captions.isMacPlatform("Linux x86_64"), false);
    assert.equal(captions.shortcutCaption(false), "Super+Shift+Space");
    assert.equal(captions.shortcutCaption(true), "⌘+Shift+Space");
  });
});

describe("an event as the socket carries it", () => {
  const long = "a".repeat(transport.binaryTextUnits);
  const cases = [
    { name: "no text", event: { type: "key", key: "Escape" }, binary: false, want: '{"type":"key","key":"Escape"}' },
    { name: "a short text", event: { type: "paste", text: "a\nb", seq: 1 }, binary: false, want: '{"type":"paste","text":"a\\nb","seq":1}' },
    { name: "a long text, apart from its event", event: { type: "paste", text: `${long}"\n`, seq: 2, height: 44 }, binary: true, want: `{"type":"paste","seq":2,"height":44}\n${long}"\n` },
    { name: "a clipboard reply with a long text", event: { type: "clipboard-text", id: 4, text: long }, binary: true, want: `{"type":"clipboard-text","id":4}\n${long}` },
    { name: "a clipboard reply without a text", event: { type: "clipboard-text", id: 5, text: null }, binary: false, want: '{"type":"clipboard-text","id":5,"text":null}' },
    { name: "a lone surrogate, as a replacement character", event: { type: "edit", text: `${long}\ud800`, seq: 3 }, binary: true, want: `{"type":"edit","seq":3}\n${long}\ufffd` },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const message = transport.socketMessage(c.event);
      const text = typeof message === "string" ? message : await message.text();
      assert.equal(typeof message !== "string", c.binary);
      assert.equal(text, c.want);
    });
  }
});
