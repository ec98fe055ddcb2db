#pragma once

// The global shortcut through the desktop portal
// (org.freedesktop.portal.GlobalShortcuts), for Wayland sessions, where no
// program may grab keys itself. Registration waits for the portal's answer,
// which may include the user confirming the binding. A portal that is
// missing, lacks the interface, or refuses makes the shortcut Unavailable;
// one that answers but leaves the shortcut unbound makes it Held.

#include <expected>
#include <memory>
#include <string>

#include "shell/global_shortcut.h"

namespace quorvix::shell {

std::expected<std::unique_ptr<GlobalShortcut>, ShortcutFailure> createPortalShortcut(
    GlobalShortcut::Pressed pressed, GlobalShortcut::Lost lost);

}  // namespace quorvix::shell
