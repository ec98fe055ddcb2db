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
constexpr std::size_t kTypedPerTick = 3;

}  // namespace

ExplanationTyping::ExplanationTyping(LauncherContext& context) : context_(context) {}

ExplanationTyping::~ExplanationTyping() {
  stopTyping();
}

void ExplanationTyping::stopTyping() {
  if (timer_) context_.services.loop.cancelTimer(*timer_);
  timer_.reset();
}

void ExplanationTyping::clear() {
  stopTyping();
  context_.state.explainText.clear();
  context_.state.explainTyping = false;
}

void ExplanationTyping::explain() {
  auto& state = context_.state;
  const auto& engine = context_.services.engine;
  const auto parsed = engine.parseCommand(state.inputText);
  if (!parsed) return;
  const auto* tool = engine::getTool(parsed->toolId);
  if (tool == nullptr || tool->explain == nullptr) return;
  const std::string_view subject =
      parsed->input.empty() ? std::string_view(state.inputText) : std::string_view(parsed->input);
  auto explanation = tool->explain(subject, engine.env());
  if (!explanation || explanation->empty()) return;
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
