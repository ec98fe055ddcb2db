/*
 * Turns a key press into a command by looking it up in two constant tables, keeping nothing
 * between calls. A press with Cmd or Ctrl is first looked up by position, whether or not the box
 * has the focus. When that finds nothing it goes on to the input keys, which is how Cmd+Enter
 * reaches its row.
 */
#include "ui/key_map.h"

#include <array>
#include <string>
#include <string_view>

namespace quorvix::ui {

namespace {

struct Shortcut {
  std::string_view code;
  KeyCommand command;
};

constexpr std::array<Shortcut, 10> kShortcuts{{
    {"KeyW", KeyCommand::CloseWindow},
    {"KeyM", KeyCommand::MinimizeWindow},
    {"KeyL", KeyCommand::ClearAll},
    {"KeyN", KeyCommand::ClearAll},
    {"KeyK", KeyCommand::FocusInput},
    {"KeyB", KeyCommand::ToggleSidebar},
    {"Comma", KeyCommand::ToggleSettings},
    {"KeyE", KeyCommand::Explain},
    {"KeyD", KeyCommand::ToggleTheme},
    {"KeyZ", KeyCommand::Undo},
}};

// An input key, and what it does instead with its modifier held.
struct InputKey {
  std::string_view key;
  KeyCommand command;
  // Null when the key has no modified form; `withModifier` is then not read.
  bool KeyPress::*modifier;
  KeyCommand withModifier;
};

constexpr std::array<InputKey, 5> kInputKeys{{
    {"ArrowDown", KeyCommand::SelectNext, nullptr, KeyCommand::SelectNext},
    {"ArrowUp", KeyCommand::SelectPrevious, nullptr, KeyCommand::SelectPrevious},
    {"Tab", KeyCommand::CompleteSuggestion, &KeyPress::shift, KeyCommand::ToggleSidebar},
    // Ctrl+Enter is Enter: only Cmd runs over a shown result.
    {"Enter", KeyCommand::CopyOrRun, &KeyPress::cmd, KeyCommand::Run},
    {"Escape", KeyCommand::Escape, nullptr, KeyCommand::Escape},
}};

std::optional<KeyAction> shortcut(const KeyPress& press) {
  const std::string code = physicalCode(press);
  // The size test comes first so that code[5] exists. "Digit5" gives index 4; "Digit0" falls
  // through to the table and matches no row.
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '1' && code[5] <= '9') {
    return KeyAction{KeyCommand::QuickRun, static_cast<std::size_t>(code[5] - '1')};
  }
  for (const auto& entry : kShortcuts) {
    if (entry.code == code) return KeyAction{entry.command};
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyAction> keyAction(const KeyPress& press) {
  if (press.cmd || press.ctrl) {
    if (auto action = shortcut(press)) return action;
  }
  if (!press.inInput) return std::nullopt;
  for (const auto& entry : kInputKeys) {
    if (entry.key != press.key) continue;
    // The null test must come before the member is read through the pointer.
    const bool modified = entry.modifier != nullptr && press.*entry.modifier;
    return KeyAction{modified ? entry.withModifier : entry.command};
  }
  return std::nullopt;
}

}  // namespace quorvix::ui
