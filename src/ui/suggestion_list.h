#pragma once

// The suggestion rows under the input: the highlighted row, Tab on it and a
// click on a row. Which rows there are is the suggestion rule's.

#include <cstddef>

#include "ui/input_box.h"
#include "ui/launcher_context.h"
#include "ui/run_flow.h"

namespace quorvix::ui {

class SuggestionList {
 public:
  SuggestionList(LauncherContext& context, InputBox& input, RunFlow& run);

  void selectNext();
  void selectPrevious();
  // Tab: the highlighted tool row puts its tool id in the box; nothing runs.
  void completeSelected();
  // The chain row runs the line; a tool row completes it as Tab does.
  void click(std::size_t row);

 private:
  void complete(const engine::Suggestion& row);

  LauncherContext& context_;
  InputBox& input_;
  RunFlow& run_;
};

}  // namespace quorvix::ui
