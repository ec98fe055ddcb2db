#pragma once

// Reads the Wayland clipboard's text with the bytes taken on a thread of its
// own (ClipboardReader says why). A compositor offers the selection only to
// the client with the keyboard focus, so this reader listens on the
// toolkit's own connection, through a data device of its own on the
// toolkit's seat, with an event queue of its own that only it dispatches.
// It asks for UTF-8 text only.

#include <chrono>
#include <memory>

#include "shell/clipboard_reader.h"

struct wl_display;
struct wl_seat;

namespace quorvix::shell {

class WaylandClipboardReader final : public ClipboardReader {
 public:
  // Made, read and ended on the toolkit's thread. Null when the compositor
  // has no clipboard to offer. `patience` is how long a read waits for the
  // owner's next bytes.
  static std::unique_ptr<WaylandClipboardReader> create(
      wl_display* display, wl_seat* seat,
      std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Stops a read under way; reads still queued are dropped unanswered.
  ~WaylandClipboardReader() override;

  // Asks the owner of the newest selection for its text; `done` runs on
  // the reader's thread.
  void read(Done done) override;

 private:
  struct Impl;
  explicit WaylandClipboardReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
