#pragma once

// The desktop app's clipboard: the system clipboard (the CLIPBOARD
// selection, not the primary one), used from the main thread. Another
// program's text is read by a ClipboardReader for the display (X11 or
// Wayland), off the main thread; the app's own text is offered from a
// thread too (X11ClipboardOwner, WaylandClipboardOwner), or through the
// toolkit where the compositor refuses ours.
// Every completion comes later on the loop, never inside the call.
//
// It counts the toolkit's owner-change notices: on X11 the selection's new
// owner (XFixes), on Wayland each new selection the compositor offers. A
// Wayland compositor offers the selection only to the window that has the
// keyboard focus, and sends the newest one when a window gains it; so
// while hidden the app learns of no copy elsewhere, and picks up the
// newest text as soon as it is shown (the window tells focusGained()).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/loop.h"
#include "ui/clipboard_service.h"

namespace quorvix::shell {

class DesktopClipboard final : public ui::ClipboardService {
 public:
  // Needs the toolkit started; `loop` runs on the main thread.
  explicit DesktopClipboard(platform::Loop& loop);
  ~DesktopClipboard() override;
  DesktopClipboard(const DesktopClipboard&) = delete;
  DesktopClipboard& operator=(const DesktopClipboard&) = delete;

  void readText(ReadDone done) override;
  std::shared_ptr<const std::string> ownText() const override;
  std::optional<std::uint64_t> changeCount() const override;
  void onChange(std::function<void()> changed) override;
  // The app's window gained the keyboard focus: on Wayland the clipboard
  // may hold a text that could not be read before.
  void focusGained();
  void writeText(text::SharedText text, WriteDone done) override;

  // Leaves the text we own with a clipboard manager, if one runs, so that
  // a copy outlives the app.
  void keepAfterExit();

 private:
  struct Impl;

  // Takes the clipboard with well-formed `text`.
  void offer(text::SharedText text, WriteDone done);
  // Offers `text` through the toolkit; whether it took the clipboard.
  bool offerThroughToolkit(text::SharedText text);

  platform::Loop& loop_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
