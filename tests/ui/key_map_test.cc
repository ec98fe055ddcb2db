/*
 * Feeds single key presses to keyAction and checks which command comes back, if one does. Each
 * test is a table of presses and expected texts; describe turns the answer into such a text, and
 * named builds the expected one by the same route, so both sides of a comparison share one form.
 * The first table covers shortcuts held with Cmd or Ctrl, the second the keys that act while the
 * input box has the focus.
 */
#include "ui/key_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvix::ui {
namespace {

std::string describe(const std::optional<KeyAction>& action) {
  if (!action) return "none";
  // The index counts from zero while the digit keys count from one: Cmd+1 gives "quick 0" and
  // Ctrl+9 gives "quick 8".
  if (action->command == KeyCommand::QuickRun) {
    return "quick " + std::to_string(action->quickRunIndex);
  }
  return std::to_string(static_cast<int>(action->command));
}

std::string named(KeyCommand command) {
  return describe(KeyAction{command});
}

TEST(KeyMap, ShortcutsMatchThePositionAndWinOverTheInputKeys) {
  struct Case {
    KeyPress press;
    std::string action;
  };
  // The press with a Greek zeta at KeyZ still means Undo, so a shortcut survives a change of
  // keyboard layout.
  const Case cases[] = {
      {{.key = "1", .code = "Digit1", .cmd = true}, "quick 0"},
      {{.key = "9", .code = "Digit9", .ctrl = true}, "quick 8"},
      {{.key = "!", .cmd = true, .shift = true}, "quick 0"},  // the code derived from the value
      {{.key = "0", .code = "Digit0", .cmd = true}, "none"},
      {{.key = "1", .code = "Digit1"}, "none"},
      {{.key = "z", .code = "KeyZ", .cmd = true}, named(KeyCommand::Undo)},
      {{.key = "\u03b6", .code = "KeyZ", .ctrl = true}, named(KeyCommand::Undo)},
      {{.key = "l", .code = "KeyL", .cmd = true}, named(KeyCommand::ClearAll)},
      {{.key = "n", .cmd = true}, named(KeyCommand::ClearAll)},
      {{.key = ",", .code = "Comma", .cmd = true}, named(KeyCommand::ToggleSettings)},
      {{.key = "w", .code = "KeyW", .cmd = true, .inInput = false}, named(KeyCommand::CloseWindow)},
      {{.key = "z", .code = "KeyZ"}, "none"},
      {{.key = "q", .code = "KeyQ", .cmd = true}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press.key + " " + c.press.code);
    EXPECT_EQ(describe(keyAction(c.press)), c.action);
  }
}

TEST(KeyMap, InputKeysMatchTheValueOnlyWhileTheBoxHasTheFocus) {
  struct Case {
    KeyPress press;
    std::string action;
  };
  // Presses that leave inInput out count as typed in the box; Escape yields nothing once it is set
  // to false.
  const Case cases[] = {
      {{.key = "ArrowDown"}, named(KeyCommand::SelectNext)},
      {{.key = "ArrowUp", .cmd = true}, named(KeyCommand::SelectPrevious)},
      {{.key = "Tab"}, named(KeyCommand::CompleteSuggestion)},
      {{.key = "Tab", .shift = true}, named(KeyCommand::ToggleSidebar)},
      {{.key = "Enter"}, named(KeyCommand::CopyOrRun)},
      {{.key = "Enter", .ctrl = true}, named(KeyCommand::CopyOrRun)},
      {{.key = "Enter", .cmd = true}, named(KeyCommand::Run)},
      {{.key = "Escape", .shift = true}, named(KeyCommand::Escape)},
      {{.key = "Escape", .inInput = false}, "none"},
      {{.key = "a"}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.press.key);
    EXPECT_EQ(describe(keyAction(c.press)), c.action);
  }
}

}  // namespace
}  // namespace quorvix::ui
