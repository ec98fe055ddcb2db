#pragma once

// Offers the app's text on the Wayland clipboard from a data source of its
// own, whose reads are written on threads of its own. The toolkit served
// each read on the main thread and copied the whole text twice on the way
// to the reader's pipe: another program pasting a 180 MB copy held the
// window 121-174 ms.
//
// A compositor takes a new selection only with the serial of an input event
// that it gave the same client, and the toolkit does not share its serials.
// So the owner keeps a seat, a keyboard and a pointer of its own on the
// toolkit's connection, on an event queue that its thread dispatches, and
// offers with the newest serial they were given. A compositor refuses a
// selection without a word (another program copied since); so each offer
// carries a type of its own, and the selection the compositor announces to
// the focused window right after tells whether it was taken.
//
// It offers UTF-8 text as text/plain;charset=utf-8, UTF8_STRING and
// text/plain. Reads under way finish after another program has taken the
// clipboard; a reader that takes nothing for 30 s is given up.

#include <memory>

#include "text/shared_text.h"

struct wl_display;

namespace quorvix::shell {

class WaylandClipboardOwner {
 public:
  // Made on the toolkit's thread; none where the compositor has no
  // clipboard or no seat.
  static std::unique_ptr<WaylandClipboardOwner> create(wl_display* display);
  // Stops the threads and withdraws the offer; the compositor then clears
  // a selection that was ours.
  ~WaylandClipboardOwner();
  WaylandClipboardOwner(const WaylandClipboardOwner&) = delete;
  WaylandClipboardOwner& operator=(const WaylandClipboardOwner&) = delete;

  // On the toolkit's thread: takes the clipboard with well-formed UTF-8
  // `text`. Whether the compositor took it is known after one round trip;
  // false also where no input event has given a serial yet, or where the
  // window lacks the keyboard focus and so is told of no selection.
  bool offer(text::SharedText text);
  // On the toolkit's thread: whether the newest selection the compositor
  // announced is one of this owner's offers.
  bool holdsSelection();

 private:
  struct Impl;
  explicit WaylandClipboardOwner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
