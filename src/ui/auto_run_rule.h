#pragma once

// When a line runs without Enter. Only content that a tool recognises by
// itself (a first suggestion scored 100) does: 400 ms after the last change
// of the text, or 50 ms after a paste, on the pasted text alone. Tool names,
// aliases, slash commands and chains wait for Enter.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/loop.h"
#include "text/shared_text.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

class AutoRunRule {
 public:
  using Run = std::function<void(text::SharedText line)>;

  // `run` starts a run of a line, as Enter does.
  AutoRunRule(LauncherContext& context, Run run);
  ~AutoRunRule();
  AutoRunRule(const AutoRunRule&) = delete;
  AutoRunRule& operator=(const AutoRunRule&) = delete;

  // Called after every change the launcher handles. Only a real change of
  // the text arms the timer again: a handler that merely cleared the result
  // (Escape's second stage) must not bring it back.
  void follow();
  // Nothing armed so far may run.
  void cancel();
  // Each paste checks its own text; none is cancelled by a later edit.
  void checkPaste(text::SharedText pasted);

 private:
  void arm();

  LauncherContext& context_;
  Run run_;
  std::uint64_t seen_ = 0;  // the change of the text last followed
  std::optional<platform::Loop::TimerId> timer_;
};

}  // namespace quorvix::ui
