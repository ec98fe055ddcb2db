#include "shell/desktop_clipboard.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "shell/clipboard_reader.h"
#include "shell/guarded_call.h"
#include "shell/reader_thread.h"
#include "shell/wayland_clipboard_owner.h"
#include "shell/wayland_clipboard_reader.h"
#include "shell/x11_clipboard_owner.h"
#include "shell/x11_clipboard_reader.h"
#include "text/utf8.h"
#include "ui/loop_worker.h"

namespace quorvix::shell {

namespace {

// Up to this size a text to copy is checked on the loop: a millisecond at
// most.
constexpr std::size_t kCheckedOnLoopBytes = std::size_t{1} << 20;

// Other programs read UTF-8 only; a lone surrogate cannot cross.
text::SharedText wellFormed(text::SharedText text) {
  if (text::isValidUtf8(text)) return text;
  return text::toWellFormed(text);
}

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

void readThroughToolkit(platform::Loop& loop, DesktopClipboard::ReadDone done) {
  gtk_clipboard_request_text(systemClipboard(), onText, new PendingRead{loop, std::move(done)});
}

// The text this process offers on the clipboard, kept by the toolkit from
// the write until another owner takes the clipboard. A requestor's copy is
// made when it asks: copying megabytes at the write, into memory the C
// library maps page by page, held the window for seconds.
struct OfferedText {
  text::SharedText text;
  // The clipboard's pointer to it, cleared when the toolkit lets the text
  // go; none once the clipboard is gone.
  OfferedText** current = nullptr;
};

void provideText(GtkClipboard*, GtkSelectionData* data, guint, gpointer offered) {
  guardedCall([&] {
    const std::string_view text = static_cast<OfferedText*>(offered)->text.view();
    gtk_selection_data_set_text(data, text.data(), static_cast<gint>(text.size()));
  });
}

void dropText(GtkClipboard*, gpointer offered) {
  guardedCall([&] {
    auto* text = static_cast<OfferedText*>(offered);
    if (text->current != nullptr && *text->current == text) *text->current = nullptr;
    delete text;
  });
}

// Hands a reader's result to `done` on the loop, or to the toolkit's reader
// where the reader does not take the case.
ClipboardReader::Done answerOnLoop(platform::Loop& loop, DesktopClipboard::ReadDone done) {
  return [&loop, done = std::move(done)](ClipboardReader::Result read) {
    using Outcome = ClipboardReader::Outcome;
    if (read.outcome == Outcome::askToolkit) {
      loop.post([&loop, done] { readThroughToolkit(loop, done); });
      return;
    }
    std::optional<std::string> text;
    if (read.outcome == Outcome::text) text = std::move(read.text);
    loop.post([done, text = std::move(text)]() mutable {
      if (done) done(std::move(text));
    });
  };
}

bool onX11(GdkDisplay* display) {
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

bool onWayland(GdkDisplay* display) {
  return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
}

// A reader that takes the text off the main thread, where the display has
// one.
std::unique_ptr<ClipboardReader> readerFor(GdkDisplay* display) {
  if (onX11(display)) return std::make_unique<X11ClipboardReader>(gdk_display_get_name(display));
  if (onWayland(display)) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return WaylandClipboardReader::create(
        gdk_wayland_display_get_wl_display(display),
        seat != nullptr ? gdk_wayland_seat_get_wl_seat(seat) : nullptr);
  }
  return nullptr;
}

}  // namespace

struct DesktopClipboard::Impl {
  explicit Impl(platform::Loop& eventLoop) : loop(eventLoop), checker(eventLoop) {
    GdkDisplay* display = gdk_display_get_default();
    reader = readerFor(display);
    // XFixes tells of every new owner, whether the window is shown or not.
    if (onX11(display)) {
      focusMayChange = gdk_display_supports_selection_notification(display) == FALSE;
      owner = X11ClipboardOwner::open(gdk_display_get_name(display));
    }
    if (onWayland(display)) {
      waylandOwner = WaylandClipboardOwner::create(gdk_wayland_display_get_wl_display(display));
    }
  }

  platform::Loop& loop;
  // Starts above what a first read remembers, so that the first poll reads.
  std::uint64_t changes = 1;
  gulong ownerChange = 0;
  std::function<void()> changed;
  // Whether a gained focus may bring a clipboard not seen before: on
  // Wayland, which offers the selection to the focused window only.
  bool focusMayChange = true;
  // Whether the clipboard's owner is this process, as the last notice or
  // write left it.
  bool ownedHere = false;
  // What this process offers while it owns the clipboard, where the
  // toolkit offers it; the toolkit holds it.
  OfferedText* offered = nullptr;
  // Where the app offers its text from a thread: what it offers, and on X11
  // how many offers the thread has yet to answer. A notice of another owner
  // lets the text go only once none is left, since it may be older than
  // the last offer.
  text::SharedText ownText;
  int unanswered = 0;
  // Tells the thread's late answers whether this is still here.
  std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);
  // Last: their threads may still be answering while the members above go.
  std::unique_ptr<X11ClipboardOwner> owner;
  std::unique_ptr<WaylandClipboardOwner> waylandOwner;
  std::unique_ptr<ClipboardReader> reader;
  // Copies the text this process offers for a read of it: copying megabytes
  // into fresh memory takes the kernel a while to clear the pages.
  ReaderThread copier;
  // Checks a large text to copy; counts the writes, so that only the
  // newest one is offered when the checks come back.
  ui::LoopWorker checker;
  std::uint64_t writes = 0;

  void countChange() {
    ++changes;
    if (changed) loop.post(changed);
  }

  static void onOwnerChange(GtkClipboard*, GdkEvent* event, gpointer data) {
    guardedCall([&] {
      auto* impl = static_cast<Impl*>(data);
      impl->ownedHere = impl->ownedByThisProcess(event->owner_change);
      if (!impl->ownedHere && impl->unanswered == 0) impl->ownText = {};
      impl->countChange();
    });
  }

  // The text this process offers, when it owns the clipboard.
  const text::SharedText* ownCopy() const {
    if (!ownedHere) return nullptr;
    if (ownText.shared()) return &ownText;
    return offered != nullptr ? &offered->text : nullptr;
  }

  void offerFromThread(text::SharedText text, WriteDone done) {
    ownText = text;
    ++unanswered;
    owner->offer(std::move(text), [this, alive = std::weak_ptr<Impl*>(self),
                                   done = std::move(done)](bool taken) mutable {
      loop.post([this, alive, done = std::move(done), taken] {
        if (alive.expired()) return;
        --unanswered;
        if (!taken && unanswered == 0) ownText = {};
        if (done) done(taken);
      });
    });
  }

  // On Wayland the toolkit's notice never names the owner, and a copy of
  // our own was then read back through the compositor: the toolkit wrote
  // the whole text into a pipe on the main thread (a 35 MB result held the
  // window for a quarter of a second). The display still knows whether the
  // selection is the toolkit's: it stops being so when the compositor
  // cancels its offer for another program's. The owner of our own knows
  // its offers by the type each carries.
  bool ownedByThisProcess(const GdkEventOwnerChange& notice) const {
    GdkDisplay* display = gdk_display_get_default();
    if (onWayland(display)) {
      return gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD) != nullptr ||
             (waylandOwner && waylandOwner->holdsSelection());
    }
    auto* named = const_cast<GdkWindow*>(notice.owner);
    if (named == nullptr) return false;
    if (owner && GDK_IS_X11_WINDOW(named) && gdk_x11_window_get_xid(named) == owner->window()) {
      return true;
    }
    return gdk_window_get_window_type(named) != GDK_WINDOW_FOREIGN;
  }
};

DesktopClipboard::DesktopClipboard(platform::Loop& loop)
    : loop_(loop), impl_(std::make_unique<Impl>(loop)) {
  impl_->ownerChange = g_signal_connect(systemClipboard(), "owner-change",
                                        G_CALLBACK(Impl::onOwnerChange), impl_.get());
}

DesktopClipboard::~DesktopClipboard() {
  g_signal_handler_disconnect(systemClipboard(), impl_->ownerChange);
  // The toolkit may offer the text for a while yet (to a clipboard manager).
  if (impl_->offered != nullptr) impl_->offered->current = nullptr;
}

std::shared_ptr<const std::string> DesktopClipboard::ownText() const {
  const text::SharedText* own = impl_->ownCopy();
  return own != nullptr ? own->shared() : nullptr;
}

std::optional<std::uint64_t> DesktopClipboard::changeCount() const {
  return impl_->changes;
}

void DesktopClipboard::onChange(std::function<void()> changed) {
  impl_->changed = std::move(changed);
}

void DesktopClipboard::focusGained() {
  if (impl_->focusMayChange) impl_->countChange();
}

void DesktopClipboard::readText(ReadDone done) {
  // A text this process offers is its own to answer with.
  if (const text::SharedText* own = impl_->ownCopy()) {
    impl_->copier.push(
        [text = *own](int) {
          return ClipboardReader::Result{ClipboardReader::Outcome::text, text.str()};
        },
        answerOnLoop(loop_, std::move(done)));
    return;
  }
  if (!impl_->reader || impl_->ownedHere) {
    readThroughToolkit(loop_, std::move(done));
    return;
  }
  impl_->reader->read(answerOnLoop(loop_, std::move(done)));
}

void DesktopClipboard::writeText(text::SharedText text, WriteDone done) {
  const std::uint64_t write = ++impl_->writes;
  // Checking 180 MB held the window 8 ms at Enter: a large text is checked
  // on a thread, and offered once the checked text is back on the loop.
  const auto check = [text]() -> std::optional<text::SharedText> {
    try {
      return wellFormed(text);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  };
  const auto offerChecked = [this, write, done](std::optional<text::SharedText> checked) {
    // A later write takes this one's place; this one is done with it.
    if (write != impl_->writes) {
      if (done) done(true);
    } else if (checked) {
      offer(std::move(*checked), done);
    } else if (done) {
      done(false);
    }
  };
  if (text.size() < kCheckedOnLoopBytes ||
      !impl_->checker.start<std::optional<text::SharedText>>(check, offerChecked)) {
    offer(wellFormed(text), std::move(done));
  }
}

void DesktopClipboard::offer(text::SharedText text, WriteDone done) {
  impl_->ownedHere = true;
  if (impl_->owner) {
    impl_->offerFromThread(std::move(text), std::move(done));
    return;
  }
  // Where the compositor refuses our own offer, or never says, the
  // toolkit's takes its place.
  bool set = false;
  if (impl_->waylandOwner && impl_->waylandOwner->offer(text)) {
    impl_->ownText = std::move(text);
    set = true;
  } else {
    impl_->ownText = {};
    set = offerThroughToolkit(std::move(text));
  }
  loop_.post([done = std::move(done), set] {
    if (done) done(set);
  });
}

bool DesktopClipboard::offerThroughToolkit(text::SharedText text) {
  GtkClipboard* clipboard = systemClipboard();
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  auto* offered = new OfferedText{std::move(text), &impl_->offered};
  // The toolkit lets the text it held go (dropText) before taking this one.
  const bool set = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count),
                                               provideText, dropText, offered) != FALSE;
  gtk_target_table_free(targets, count);
  gtk_target_list_unref(list);
  if (set) {
    impl_->offered = offered;
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  } else {
    delete offered;
  }
  return set;
}

void DesktopClipboard::keepAfterExit() {
  if (impl_->owner || impl_->waylandOwner) {
    // A clipboard manager takes the text through the toolkit, which then
    // serves it on this thread: at exit nobody waits on the window.
    const text::SharedText* own = impl_->ownCopy();
    if (own == nullptr ||
        gdk_display_supports_clipboard_persistence(gdk_display_get_default()) == FALSE) {
      return;
    }
    if (!offerThroughToolkit(*own)) return;
  }
  gtk_clipboard_store(systemClipboard());
}

}  // namespace quorvix::shell
