#pragma once

// Which command a key press stands for. Window-wide shortcuts (Cmd or Ctrl
// with a key) match the key's position and win; the input box's own keys
// match the key's value and count only while the box has the focus.

#include <cstddef>
#include <optional>

#include "ui/key_press.h"

namespace quorvix::ui {

enum class KeyCommand {
  QuickRun,  // Cmd+1 to Cmd+9
  CloseWindow,
  MinimizeWindow,
  ClearAll,
  FocusInput,
  ToggleSidebar,
  ToggleSettings,
  Explain,
  ToggleTheme,
  Undo,
  SelectNext,
  SelectPrevious,
  CompleteSuggestion,
  CopyOrRun,  // Enter: copies a successful result, else runs the line
  Run,        // Cmd+Enter
  Escape,
};

struct KeyAction {
  KeyCommand command;
  std::size_t quickRunIndex = 0;  // into kQuickRunTools, for QuickRun
};

// None: the press is not the launcher's, and the page keeps its default.
std::optional<KeyAction> keyAction(const KeyPress& press);

}  // namespace quorvix::ui
