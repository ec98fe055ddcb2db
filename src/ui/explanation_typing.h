#pragma once

// The explanation of the input line (Cmd+E, the header's button), typed out
// a few characters at a time as if someone were writing it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/loop.h"
#include "text/shared_text.h"
#include "tools/tool.h"
#include "ui/launcher_context.h"
#include "ui/loop_worker.h"

namespace quorvix::ui {

class ExplanationTyping {
 public:
  explicit ExplanationTyping(LauncherContext& context);
  ~ExplanationTyping();
  ExplanationTyping(const ExplanationTyping&) = delete;
  ExplanationTyping& operator=(const ExplanationTyping&) = delete;

  // From now on the explanation of a text of `fromBytes` or more is made
  // on a worker thread: explaining a document of megabytes reads it whole.
  void explainInBackground(std::size_t fromBytes);
  // Starts typing the explanation of the input line's tool; does nothing
  // when the line names no tool or its tool has nothing to say.
  void explain();
  // Stops the typing and empties the explanation; one still being made
  // is not shown.
  void clear();

 private:
  bool explainLater(const tools::Tool& tool, text::SharedText subject);
  void type(std::optional<std::string> explanation);
  void stopTyping();

  LauncherContext& context_;
  std::optional<platform::Loop::TimerId> timer_;
  std::size_t backgroundFromBytes_ = 0;
  // Grows with each explanation asked for and each clearing, so that one
  // made on a worker is shown only if nothing came since.
  std::uint64_t requests_ = 0;
  LoopWorker worker_;
};

}  // namespace quorvix::ui
