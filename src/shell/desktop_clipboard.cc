#include "shell/desktop_clipboard.h"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <utility>

#include "shell/guarded_call.h"
#include "text/utf8.h"

namespace quorvix::shell {

namespace {

GtkClipboard* systemClipboard() {
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

struct PendingRead {
  platform::Loop& loop;
  DesktopClipboard::ReadDone done;
};

void onText(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<PendingRead> read(static_cast<PendingRead*>(data));
  guardedCall([&] {
    std::optional<std::string> got;
    // Other programs may offer bytes that are not UTF-8.
    if (text != nullptr) got = text::repairUtf8(std::string(text));
    read->loop.post([done = std::move(read->done), got = std::move(got)]() mutable {
      if (done) done(std::move(got));
    });
  });
}

}  // namespace

struct DesktopClipboard::Impl {
  explicit Impl(platform::Loop& eventLoop) : loop(eventLoop) {}

  platform::Loop& loop;
  // Starts above what a first read remembers, so that the first poll reads.
  std::uint64_t changes = 1;
  gulong ownerChange = 0;
  std::function<void()> changed;

  void countChange() {
    ++changes;
    if (changed) loop.post(changed);
  }

  static void onOwnerChange(GtkClipboard*, GdkEvent*, gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->countChange(); });
  }
};

DesktopClipboard::DesktopClipboard(platform::Loop& loop)
    : loop_(loop), impl_(std::make_unique<Impl>(loop)) {
  impl_->ownerChange = g_signal_connect(systemClipboard(), "owner-change",
                                        G_CALLBACK(Impl::onOwnerChange), impl_.get());
}

DesktopClipboard::~DesktopClipboard() {
  g_signal_handler_disconnect(systemClipboard(), impl_->ownerChange);
}

std::optional<std::uint64_t> DesktopClipboard::changeCount() const {
  return impl_->changes;
}

void DesktopClipboard::onChange(std::function<void()> changed) {
  impl_->changed = std::move(changed);
}

void DesktopClipboard::focusGained() {
  impl_->countChange();
}

void DesktopClipboard::readText(ReadDone done) {
  gtk_clipboard_request_text(systemClipboard(), onText, new PendingRead{loop_, std::move(done)});
}

void DesktopClipboard::writeText(std::string text, WriteDone done) {
  // Other programs read UTF-8 only; a lone surrogate cannot cross.
  if (!text::isValidUtf8(text)) text = text::toWellFormed(text);
  GtkClipboard* clipboard = systemClipboard();
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  loop_.post([done = std::move(done)] {
    if (done) done(true);
  });
}

void DesktopClipboard::keepAfterExit() {
  gtk_clipboard_store(systemClipboard());
}

}  // namespace quorvix::shell
