// Key captions as the platform names its keys. The launcher takes Cmd or
// Ctrl alike; only the words differ: a person on Linux has no ⌘ key, and
// the global shortcut there is Super+Shift+Space.

export function isMacPlatform(platform: string = navigator.platform): boolean {
  return /Mac|iPhone|iPad/.test(platform);
}

// "⌘E" reads "Ctrl+E" off a Mac; "⌘+Enter" reads "Ctrl+Enter".
export function platformCaption(text: string, mac: boolean = isMacPlatform()): string {
  return mac ? text : text.replace(/⌘\+?/g, "Ctrl+");
}

export function shortcutCaption(mac: boolean = isMacPlatform()): string {
  return mac ? "⌘+Shift+Space" : "Super+Shift+Space";
}

// The page's written captions, once at start: every key cap, every tooltip,
// and the places that name the global shortcut (marked data-shortcut).
export function applyPlatformCaptions(root: ParentNode, mac: boolean = isMacPlatform()): void {
  for (const node of root.querySelectorAll<HTMLElement>("[data-shortcut]")) {
    node.textContent = shortcutCaption(mac);
  }
  for (const node of root.querySelectorAll<HTMLElement>("kbd")) {
    node.textContent = platformCaption(node.textContent ?? "", mac);
  }
  for (const node of root.querySelectorAll<HTMLElement>("[title]")) {
    node.title = platformCaption(node.title, mac);
  }
}
