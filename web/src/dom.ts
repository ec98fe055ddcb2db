// Small helpers for building the page's elements. Texts always go in as
// text nodes; only the result panels take markup, and they do it themselves.

import { platformCaption } from "./captions";

type Child = Node | string | null | undefined | false;

export interface Props {
  class?: string;
  target?: string; // the click target reported to the launcher
  title?: string;
  label?: string; // the accessible name, for buttons that show only a mark
}

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  props: Props | null,
  ...children: Child[]
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (props?.class) node.className = props.class;
  if (props?.target !== undefined) node.dataset["target"] = props.target;
  if (props?.title !== undefined) node.title = props.title;
  if (props?.label !== undefined) node.setAttribute("aria-label", props.label);
  if (tag === "button") {
    const button = node as HTMLButtonElement;
    button.type = "button";
    // Buttons never take the focus: the input box keeps it, and Enter or
    // Space can never press a button behind the launcher's back.
    button.tabIndex = -1;
  }
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child);
  }
  return node;
}

export function keyCap(text: string, extraClass = ""): HTMLElement {
  return el("kbd", { class: `keycap ${extraClass}`.trim() }, platformCaption(text));
}

export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const node = document.getElementById(id);
  if (!node) throw new Error(`the page lacks #${id}`);
  return node as T;
}

// The first `count` UTF-16 code units, as the product counts characters.
export function firstUnits(text: string, count: number): string {
  return text.length <= count ? text : text.slice(0, count);
}

// Re-draws a region only when the part of the snapshot it shows has changed.
export class Region<T> {
  private lastKey: string | undefined;

  constructor(private readonly draw: (value: T) => void) {}

  update(value: T): void {
    const key = JSON.stringify(value);
    if (key === this.lastKey) return;
    this.lastKey = key;
    this.draw(value);
  }

  forget(): void {
    this.lastKey = undefined;
  }
}

// Elements that fade up when they appear carry the animation all the time:
// leaving `display: none` restarts a CSS animation, so each showing replays it.
export function setShown(node: HTMLElement, shown: boolean): void {
  if (node.hidden === shown) node.hidden = !shown;
}
