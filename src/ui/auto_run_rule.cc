/*
 * Runs a line on its own once the text has rested, or soon after a paste, if the engine is sure of
 * it. follow() turns a new value of the context's change counter into one pending timer, and each
 * further change replaces that timer. The armed check reads the shared state when it fires, while
 * a paste check carries its own text and keeps no timer id, so cancel() does not reach it.
 */
#include "ui/auto_run_rule.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "text/trim.h"

namespace quorvix::ui {

namespace {

using namespace std::chrono_literals;

constexpr auto kAutoRunDelay = 400ms;
constexpr auto kPasteCheckDelay = 50ms;

bool autoDetected(const engine::CommandEngine& engine, std::string_view text) {
  const auto rows = engine.getSuggestions(text);
  return !rows.empty() && rows.front().score == 100;
}

}  // namespace

AutoRunRule::AutoRunRule(LauncherContext& context, Run run)
    : context_(context), run_(std::move(run)) {}

// The timer's callback captures `this`, so it must not stay armed past the object.
AutoRunRule::~AutoRunRule() {
  cancel();
}

void AutoRunRule::cancel() {
  if (timer_) context_.services.loop.cancelTimer(*timer_);
  timer_.reset();
}

void AutoRunRule::follow() {
  if (context_.textChanges == seen_) return;
  seen_ = context_.textChanges;
  arm();
}

void AutoRunRule::arm() {
  cancel();
  const auto& state = context_.state;
  if (text::trim(state.inputText).empty() || state.shownResult) return;
  // The text is read when the timer fires, not copied now: it may be
  // megabytes, and this runs for every key. A text changed since is not run.
  timer_ = context_.services.loop.startTimer(
      kAutoRunDelay, context_.guarded([this, armedAt = context_.textChanges] {
        // This timer has fired, so its id is dropped first and a later cancel() cannot hand the
        // loop a spent one.
        timer_.reset();
        const auto& now = context_.state;
        if (now.shownResult || context_.textChanges != armedAt) return;
        if (context_.runUnderWayAt == armedAt) return;  // this very line is running
        if (autoDetected(context_.services.engine, now.inputText)) run_(now.inputText.share());
      }));
}

void AutoRunRule::checkPaste(text::SharedText pasted) {
  context_.services.loop.startTimer(kPasteCheckDelay,
                                    context_.guarded([this, pasted = std::move(pasted)]() mutable {
                                      if (autoDetected(context_.services.engine, pasted.view())) {
                                        // The lambda is `mutable` so that the text can be moved
                                        // into the run.
                                        run_(std::move(pasted));
                                      }
                                    }));
}

}  // namespace quorvix::ui
