#pragma once

// Offers the app's text on the X11 clipboard (the CLIPBOARD selection) from
// a thread and a display connection of its own. Serving a read through the
// toolkit copied the whole text into the toolkit's buffer on the main
// thread: another program pasting a 180 MB copy held the window for 385 ms.
// Here the bytes go from the shared text to the display, in increments for
// a large text, and the window never waits.
//
// It answers UTF8_STRING and text/plain;charset=utf-8, STRING where the
// text is Latin-1, TARGETS and TIMESTAMP. Reads under way finish even
// after another program has taken the clipboard.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "text/shared_text.h"

namespace quorvix::shell {

class X11ClipboardOwner {
 public:
  // Whether the clipboard was taken; called on the owner's thread.
  using Taken = std::function<void(bool)>;

  // None where the display cannot be opened.
  static std::unique_ptr<X11ClipboardOwner> open(const std::string& displayName);
  // Stops the thread; the display then forgets the selection.
  ~X11ClipboardOwner();
  X11ClipboardOwner(const X11ClipboardOwner&) = delete;
  X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

  // Takes the clipboard with `text`, after any offer made before.
  void offer(text::SharedText text, Taken taken);
  // The window that owns the selection when this offers: a notice of a new
  // owner that names it tells of this process's own copy.
  std::uint32_t window() const;

 private:
  struct Impl;
  explicit X11ClipboardOwner(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
