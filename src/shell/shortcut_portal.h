#pragma once

// The global shortcut through the desktop portal
// (org.freedesktop.portal.GlobalShortcuts), for Wayland sessions, where no
// program may grab keys itself. Registration waits for the portal's answer,
// which may include the user confirming the binding.

#include <expected>
#include <memory>
#include <string>

#include "shell/global_shortcut.h"

namespace quorvix::shell {

std::expected<std::unique_ptr<GlobalShortcut>, std::string> createPortalShortcut(
    GlobalShortcut::Pressed pressed);

}  // namespace quorvix::shell
