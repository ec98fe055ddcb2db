#include "ui/escape_rule.h"

namespace quorvix::ui {

EscapeRule::EscapeRule(LauncherContext& context, ExplanationTyping& explanation,
                       AutoRunRule& autoRun, InputBox& input)
    : context_(context), explanation_(explanation), autoRun_(autoRun), input_(input) {}

void EscapeRule::press() {
  auto& state = context_.state;
  if (!state.explainText.empty()) {
    explanation_.clear();
  } else if (state.shownResult) {
    // The result is dismissed: nothing armed before it may run it again.
    autoRun_.cancel();
    state.shownResult.reset();
    state.chainSteps.clear();
    state.pipeTargets.clear();
    explanation_.clear();
    input_.afterChange();
  } else {
    // The box empties and keeps its height; nothing else is shown by now.
    context_.setInputByLauncher({});
    input_.afterChange();
  }
  context_.changed();
}

}  // namespace quorvix::ui
