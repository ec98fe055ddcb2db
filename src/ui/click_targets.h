#pragma once

// What a click on each named target of the page does (page_protocol.md):
// "star", "window-close", ... act alone; "pipe:json", "theme:light", ...
// take a word; "suggestion:2", "quick:1", ... take a row number.

#include <expected>
#include <string>
#include <string_view>

#include "ui/launcher.h"

namespace quorvix::ui {

// An unknown target or a bad word or row number changes nothing and answers
// why.
std::expected<void, std::string> clickTarget(Launcher& launcher, std::string_view target);

}  // namespace quorvix::ui
