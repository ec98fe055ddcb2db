/*
 * Hands text to the clipboard and raises a timed flag in the shared state once the write has
 * succeeded. The Markdown and table-row copies only choose a text from a successful shown result,
 * then go through copy().
 */
#include "ui/copy_notice.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "ui/key_value_table.h"
#include "ui/result_view.h"

namespace quorvix::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kCopiedNoticeTime = 1200ms;

}  // namespace

CopyNotice::CopyNotice(LauncherContext& context) : context_(context) {}

void CopyNotice::copy(text::SharedText text) {
  // The clipboard may answer on another thread, so onLoop wraps the callback before it touches the
  // state.
  context_.services.clipboard.writeText(std::move(text), context_.onLoop([this](bool written) {
    if (!written) return;
    context_.state.copied = true;
    ++context_.copyCount;
    // Each copy has its own timer; an earlier one ends the notice early.
    context_.services.loop.startTimer(kCopiedNoticeTime, context_.guarded([this] {
      context_.state.copied = false;
      context_.changed();
    }));
    context_.changed();
  }));
}

void CopyNotice::copyAsMarkdown() {
  const auto& shown = context_.state.shownResult;
  if (!shown || !shown->success) return;
  const auto* tool = context_.headerTool();
  copy(markdownCopyText(tool ? tool->name : std::string_view("Result"), shown->output.view()));
}

void CopyNotice::copyTableRow(std::size_t row) {
  const auto& shown = context_.state.shownResult;
  if (!shown || !shown->success) return;
  const auto rows = detectKeyValueTable(shown->output.view());
  // A row beyond the table, or an output that is no table, copies nothing.
  if (!rows || row >= rows->size()) return;
  copy((*rows)[row].value);
}

}  // namespace quorvix::ui
