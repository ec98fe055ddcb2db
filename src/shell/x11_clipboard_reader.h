#pragma once

// Reads the X clipboard's text over a connection of its own, on a thread of
// its own (ClipboardReader says why). It asks for UTF8_STRING only.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "shell/clipboard_reader.h"

namespace quorvix::shell {

class X11ClipboardReader final : public ClipboardReader {
 public:
  // Connects to the X display named `displayName` when the first read comes
  // (a failed connection answers askToolkit). `patience` is how long a read
  // waits for each step of the owner's answer.
  explicit X11ClipboardReader(std::string displayName,
                              std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Stops a read under way; reads still queued are dropped unanswered.
  ~X11ClipboardReader() override;

  void read(Done done) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
