#pragma once

// What Escape does in the input box: it takes back one thing at a time, the
// first that applies of the explanation, the shown result and the text.
// It never closes an overlay or hides the window.

#include "ui/auto_run_rule.h"
#include "ui/explanation_typing.h"
#include "ui/input_box.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

class EscapeRule {
 public:
  EscapeRule(LauncherContext& context, ExplanationTyping& explanation, AutoRunRule& autoRun,
             InputBox& input);

  void press();

 private:
  LauncherContext& context_;
  ExplanationTyping& explanation_;
  AutoRunRule& autoRun_;
  InputBox& input_;
};

}  // namespace quorvix::ui
