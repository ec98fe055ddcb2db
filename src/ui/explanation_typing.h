#pragma once

// The explanation of the input line (Cmd+E, the header's button), typed out
// a few characters at a time as if someone were writing it.

#include <optional>

#include "platform/loop.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

class ExplanationTyping {
 public:
  explicit ExplanationTyping(LauncherContext& context);
  ~ExplanationTyping();
  ExplanationTyping(const ExplanationTyping&) = delete;
  ExplanationTyping& operator=(const ExplanationTyping&) = delete;

  // Starts typing the explanation of the input line's tool; does nothing
  // when the line names no tool or its tool has nothing to say.
  void explain();
  // Stops the typing and empties the explanation.
  void clear();

 private:
  void stopTyping();

  LauncherContext& context_;
  std::optional<platform::Loop::TimerId> timer_;
};

}  // namespace quorvix::ui
