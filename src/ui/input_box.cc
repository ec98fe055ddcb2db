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
  // Lines are counted only until the box is at its tallest: a pasted text
  // may be megabytes, and this runs before the paste runs.
  constexpr std::size_t kTallest = (kMaxInputHeight - 24 + 19) / 20;
  std::size_t lines = 1;
  for (std::size_t pos = 0; lines < kTallest; ++lines, ++pos) {
    pos = text.find('\n', pos);
    if (pos == std::string_view::npos) break;
  }
  return static_cast<int>(std::min<std::size_t>(24 + 20 * lines, kMaxInputHeight));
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

// The byte offset in UTF-8 `text` of its UTF-16 unit `units`; an offset
// inside a character falls back to where it begins. Nothing past the end.
std::optional<std::size_t> byteOffsetOfUnit(std::string_view text, std::size_t units) {
  std::size_t at = 0;
  std::size_t counted = 0;
  while (counted < units) {
    if (at >= text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t width = length == 4 ? 2 : 1;
    if (counted + width > units) break;
    counted += width;
    at = std::min(at + length, text.size());
  }
  return at;
}

// A text field keeps every line break as a line feed.
std::string asBoxText(std::string_view pasted) {
  std::string text;
  text.reserve(pasted.size());
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    if (pasted[i] != '\r') {
      text += pasted[i];
    } else if (i + 1 < pasted.size() && pasted[i + 1] == '\n') {
      continue;
    } else {
      text += '\n';
    }
  }
  return text;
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
  context_.state.inputText.append(typed);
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

void InputBox::pasteClipboard(std::optional<PasteSpot> spot, std::function<void()> answered) {
  const std::uint64_t changes = context_.textChanges;
  auto done = context_.onLoop(
      [this, spot, changes, answered = std::move(answered)](std::optional<text::SharedText> text) {
        if (answered) answered();
        if (text && !text->empty()) {
          pasteRead(std::move(*text), spot, changes);
        } else {
          // Nothing to paste; the page still learns that the paste is over.
          context_.changed();
        }
      });
  // The watcher has most often read this very text already, or is reading it.
  context_.services.clipboardWatcher.readCurrent(std::move(done));
}

void InputBox::pasteHeld(std::string pasted, std::optional<PasteSpot> spot) {
  if (!pasted.empty()) pasteRead(text::SharedText(std::move(pasted)), spot, context_.textChanges);
}

void InputBox::pasteRead(text::SharedText pasted, std::optional<PasteSpot> spot,
                         std::uint64_t textChanges) {
  LineText& line = context_.state.inputText;
  std::optional<std::size_t> start;
  std::optional<std::size_t> end;
  if (spot && textChanges == context_.textChanges && spot->start <= spot->end) {
    start = byteOffsetOfUnit(line, spot->start);
    end = byteOffsetOfUnit(line, spot->end);
  }
  LineText newText;
  if (start && end && *end < line.size()) {
    const std::string_view old = line;
    std::string spliced;
    spliced.reserve(old.size() + pasted.size());
    spliced.append(old.substr(0, *start)).append(asBoxText(pasted.view())).append(old.substr(*end));
    newText = std::move(spliced);
  } else if (line.empty() || start == 0) {
    // The pasted text itself becomes the line, not a copy: it may be
    // megabytes, which take longer to copy than to format.
    newText = pasted;
  } else {
    // At the end, as a paste into a line the box cannot hold is.
    if (start) line.keepFirst(*start);
    newText = std::move(line);
    newText.append(pasted.view());
  }
  // The page learns the line from the launcher, as after any text it sets.
  context_.inputHeight = clampHeight(estimatedHeight(newText));
  context_.setInputByLauncher(std::move(newText));
  edited();
  autoRun_.checkPaste(std::move(pasted));
}

void InputBox::measuredHeight(int contentHeight, std::uint64_t inputVersion) {
  if (inputVersion != context_.inputVersion) return;
  context_.inputHeight = clampHeight(contentHeight);
  context_.changed();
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
