#include "ui/input_box.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ui/suggestion_rule.h"

namespace quorvix::ui {

namespace {

// Pixel height of the box for text whose content the page did not measure:
// 12 px padding above and below and 20 px per line.
int estimatedHeight(std::string_view text) {
  const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
  return static_cast<int>(std::min<long>(24 + 20 * lines, kMaxInputHeight));
}

// The height once `typed` is added at the end: each line break it brings
// adds a line, without counting those of the whole text again.
int grownHeight(int height, std::string_view typed) {
  const auto breaks = std::count(typed.begin(), typed.end(), '\n');
  return static_cast<int>(std::min<long>(height + 20 * breaks, kMaxInputHeight));
}

int clampHeight(int height) {
  return std::clamp(height, kMinInputHeight, kMaxInputHeight);
}

}  // namespace

InputBox::InputBox(LauncherContext& context, ExplanationTyping& explanation, AutoRunRule& autoRun)
    : context_(context), explanation_(explanation), autoRun_(autoRun) {}

void InputBox::userEdit(std::string text, std::optional<int> contentHeight) {
  context_.inputHeight = clampHeight(contentHeight.value_or(estimatedHeight(text)));
  context_.state.inputText = std::move(text);
  edited();
}

// In place: the text may be megabytes long, and each key would copy it.
void InputBox::userAppend(std::string_view typed, std::optional<int> contentHeight) {
  context_.state.inputText += typed;
  context_.inputHeight =
      clampHeight(contentHeight.value_or(grownHeight(context_.inputHeight, typed)));
  edited();
}

void InputBox::edited() {
  auto& state = context_.state;
  ++context_.textChanges;
  state.shownResult.reset();
  state.chainSteps.clear();
  explanation_.clear();
  state.selectedIndex = 0;
  afterChange();
  context_.changed();
}

void InputBox::paste(std::string pasted, std::string newText, std::optional<int> contentHeight) {
  userEdit(std::move(newText), contentHeight);
  autoRun_.checkPaste(std::move(pasted));
}

void InputBox::clear() {
  auto& state = context_.state;
  context_.setInputByLauncher({});
  state.shownResult.reset();
  state.chainSteps.clear();
  state.pipeTargets.clear();
  explanation_.clear();
  context_.inputHeight = kMinInputHeight;
  ++context_.focusRequests;
  afterChange();
  context_.changed();
}

void InputBox::afterChange() {
  context_.state.suggestions = suggestionsFor(context_.services.engine, context_.state.inputText);
  autoRun_.follow();
}

}  // namespace quorvix::ui
