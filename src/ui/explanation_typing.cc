/*
 * Finds the tool that the input line names, has it explain the line's input, and reveals the
 * answer bit by bit in the launcher state from a repeating timer. explain() gets the text either
 * directly or through explainLater() on a worker, and both paths end in type(), which starts the
 * timer. requests_ and the context's textChanges let a worker's answer be dropped once it is out
 * of date.
 */
#include "ui/explanation_typing.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/tool_registry.h"
#include "text/utf16.h"

namespace quorvix::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kTypingInterval = 12ms;
// Counted in UTF-16 code units: 3 every 12 ms is 250 a second, so seven ASCII letters show as 3,
// then 6, then all 7 on the third tick.
constexpr std::size_t kTypedPerTick = 3;

}  // namespace

ExplanationTyping::ExplanationTyping(LauncherContext& context)
    : context_(context), worker_(context.services.loop) {}

ExplanationTyping::~ExplanationTyping() {
  stopTyping();
}

void ExplanationTyping::explainInBackground(std::size_t fromBytes) {
  backgroundFromBytes_ = fromBytes;
}

void ExplanationTyping::stopTyping() {
  if (timer_) context_.services.loop.cancelTimer(*timer_);
  timer_.reset();
}

void ExplanationTyping::clear() {
  ++requests_;
  stopTyping();
  context_.state.explainText.clear();
  context_.state.explainTyping = false;
}

void ExplanationTyping::explain() {
  auto& state = context_.state;
  const auto& engine = context_.services.engine;
  auto parsed = engine.parseCommand(state.inputText);
  if (!parsed) return;
  const auto* tool = engine::getTool(parsed->toolId);
  if (tool == nullptr || tool->explain == nullptr) return;
  ++requests_;
  const text::SharedText subject =
      parsed->input.empty() ? state.inputText.share() : text::SharedText(std::move(parsed->input));
  // A threshold of 0 keeps all explaining on this thread. When the worker does not take the job,
  // the call below does it here instead.
  if (backgroundFromBytes_ != 0 && subject.size() >= backgroundFromBytes_ &&
      explainLater(*tool, subject)) {
    return;
  }
  type(tool->explain(subject.view(), engine.env()));
}

bool ExplanationTyping::explainLater(const tools::Tool& tool, text::SharedText subject) {
  // The worker has its own engine, as a run's worker does.
  return worker_.start<std::optional<std::string>>(
      [explainFn = tool.explain, engine = context_.services.engine, subject] {
        return explainFn(subject.view(), engine.env());
      },
      [this, request = requests_, changes = context_.textChanges](auto explanation) {
        // A later request, a clearing or an edit of the line: this answer
        // explains nothing shown any more.
        if (request != requests_ || changes != context_.textChanges) return;
        type(std::move(explanation));
      });
}

void ExplanationTyping::type(std::optional<std::string> explanation) {
  if (!explanation || explanation->empty()) return;
  auto& state = context_.state;
  // Cancels a typing still under way before timer_ is overwritten, and moves requests_ on, so an
  // answer still pending on the worker cannot replace this text.
  clear();
  state.explainTyping = true;
  const std::size_t total = text::utf16Length(*explanation);
  auto typed = std::make_shared<std::size_t>(0);
  timer_ = context_.services.loop.startRepeatingTimer(
      kTypingInterval, context_.guarded([this, typed, total, text = std::move(*explanation)] {
        *typed += kTypedPerTick;
        context_.state.explainText = text::utf16Prefix(text, *typed);
        if (*typed >= total) {
          stopTyping();
          context_.state.explainTyping = false;
        }
        context_.changed();
      }));
  context_.changed();
}

}  // namespace quorvix::ui
