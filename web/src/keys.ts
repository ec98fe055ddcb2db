// Which key presses the page reports and whose default it suppresses.
// Suppression cannot wait for the launcher's answer, so it comes from this
// fixed table; what a key then does is the launcher's business.

export interface KeyFacts {
  key: string;
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

// With Cmd or Ctrl (Shift and Alt do not matter), matched by position.
const commandCodes: ReadonlySet<string> = new Set([
  "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
  "KeyW", "KeyM", "KeyL", "KeyN", "KeyK", "KeyB", "Comma", "KeyE", "KeyD", "KeyZ",
]);

// In the input box, with any modifiers, matched by value.
const boxKeys: ReadonlySet<string> = new Set(["ArrowDown", "ArrowUp", "Tab", "Enter"]);

const reportedPlainKeys: ReadonlySet<string> = new Set([...boxKeys, "Escape"]);

const modifierKeys: ReadonlySet<string> = new Set([
  "Meta", "Control", "Shift", "Alt", "AltGraph", "CapsLock", "OS", "Hyper", "Super", "Fn",
]);

function withCommand(k: KeyFacts): boolean {
  return k.metaKey || k.ctrlKey;
}

// Whether the launcher hears the press as made with Cmd. Off a Mac there is
// no ⌘ key: Ctrl stands in for it, as every caption there says ("⌘↵" reads
// "Ctrl+↵").
export function commandHeld(k: KeyFacts, mac: boolean): boolean {
  return k.metaKey || (!mac && k.ctrlKey);
}

// The window-wide handler's part: suppress the command's default; the digit
// commands are also kept from every other handler, the box's included.
export function windowKeyAction(k: KeyFacts): { suppress: boolean; stop: boolean } {
  if (!withCommand(k) || !commandCodes.has(k.code)) return { suppress: false, stop: false };
  return { suppress: true, stop: k.code.startsWith("Digit") };
}

// The input box's part: these keys never move the caret, the focus or
// insert a line break.
export function boxSuppresses(k: KeyFacts): boolean {
  return boxKeys.has(k.key);
}

// Whether the launcher hears of this press at all.
export function isReported(k: KeyFacts): boolean {
  if (modifierKeys.has(k.key)) return false;
  return withCommand(k) || reportedPlainKeys.has(k.key);
}

// A key that types a character into the box: one character, perhaps
// astral, without a command modifier.
export function isTypedKey(k: KeyFacts): boolean {
  if (k.ctrlKey || k.metaKey || k.altKey) return false;
  return k.key.length === 1 || (k.key.length === 2 && k.key.codePointAt(0)! > 0xffff);
}

// Whether a key pressed while a paste left to the launcher is on its way
// waits until the pasted line arrives: the keys the launcher hears of and
// those that type or delete, which would otherwise act on the line without
// the paste. Caret moves and the field's own commands (select, copy) act on
// the box as it is, as they harm nothing.
export function waitsForPaste(k: KeyFacts): boolean {
  if (modifierKeys.has(k.key)) return false;
  if (withCommand(k)) return windowKeyAction(k).suppress || reportedPlainKeys.has(k.key);
  return reportedPlainKeys.has(k.key) || isTypedKey(k) || k.key === "Backspace" || k.key === "Delete";
}
