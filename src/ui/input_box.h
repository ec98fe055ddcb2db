#pragma once

// The input box: the user's edits and pastes, its height, and what follows
// every change of its text (the suggestion rows and the auto-run rule).

#include <optional>
#include <string>

#include "ui/auto_run_rule.h"
#include "ui/explanation_typing.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

class InputBox {
 public:
  InputBox(LauncherContext& context, ExplanationTyping& explanation, AutoRunRule& autoRun);

  // The box's new text after a keystroke, cut or drop; `contentHeight` is
  // the height its content needs, when the page measured it. A user edit
  // dismisses the shown result.
  void userEdit(std::string text, std::optional<int> contentHeight);
  // The same for `typed` added at the end of the text.
  void userAppend(std::string_view typed, std::optional<int> contentHeight);
  // A paste: `pasted` is the pasted text itself, `newText` the box after it.
  void paste(std::string pasted, std::string newText, std::optional<int> contentHeight);
  // Empties the box and all that is shown, and gives the box the focus.
  void clear();
  // Brings the suggestions and the auto-run up to date with the text.
  void afterChange();

 private:
  // What follows every edit of the user's.
  void edited();
  LauncherContext& context_;
  ExplanationTyping& explanation_;
  AutoRunRule& autoRun_;
};

}  // namespace quorvix::ui
