/*
 * Moves the highlight over the suggestion rows held in the shared launcher state, and turns a
 * chosen tool row into input text through one path that Tab and click share, while a clicked chain
 * row runs the current line instead.
 */
#include "ui/suggestion_list.h"

#include <algorithm>
#include <string>

#include "ui/launcher_state.h"

namespace quorvix::ui {

SuggestionList::SuggestionList(LauncherContext& context, InputBox& input, RunFlow& run)
    : context_(context), input_(input), run_(run) {}

void SuggestionList::selectNext() {
  auto& state = context_.state;
  // Signed, so that count - 1 is -1 for no rows instead of wrapping to a huge unsigned value.
  const auto count = static_cast<int>(state.suggestions.size());
  // Never below the first row, even with no rows at all.
  state.selectedIndex = std::max(0, std::min(state.selectedIndex + 1, count - 1));
  context_.changed();
}

void SuggestionList::selectPrevious() {
  auto& state = context_.state;
  state.selectedIndex = std::max(state.selectedIndex - 1, 0);
  context_.changed();
}

void SuggestionList::complete(const engine::Suggestion& row) {
  // The tool id, not the label: the box then reads as that tool's command.
  context_.setInputByLauncher(row.toolId + " ");
  input_.afterChange();
}

void SuggestionList::completeSelected() {
  const auto& rows = context_.state.suggestions;
  const int index = context_.state.selectedIndex;
  // The index can be 0 while there are no rows, since selectNext clamps to 0 on an empty list.
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  const auto& row = rows[static_cast<std::size_t>(index)];
  if (row.toolId == kChainRowId) return;
  complete(row);
  context_.changed();
}

void SuggestionList::click(std::size_t row) {
  const auto& rows = context_.state.suggestions;
  if (row >= rows.size()) return;
  if (rows[row].toolId == kChainRowId) {
    run_.runCommand(context_.state.inputText.share());
  } else {
    complete(rows[row]);
  }
  ++context_.focusRequests;
  context_.changed();
}

}  // namespace quorvix::ui
