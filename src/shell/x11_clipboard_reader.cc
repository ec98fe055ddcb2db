#include "shell/x11_clipboard_reader.h"

#include <poll.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "shell/reader_thread.h"
#include "shell/xcb_support.h"

namespace quorvix::shell {

namespace {

using Outcome = X11ClipboardReader::Outcome;
using Result = X11ClipboardReader::Result;

// A property is read in portions of this many 32-bit units (16 MB).
constexpr std::uint32_t kPortionUnits = 4u << 20;
// An owner's announced size is a hint; reserve no more than this on it.
constexpr std::size_t kLargestReserve = std::size_t{1} << 30;

// One connection to the display, with what a read needs of it.
class Session {
 public:
  static std::unique_ptr<Session> open(const std::string& displayName, int wakeFd,
                                       std::chrono::milliseconds patience) {
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      return nullptr;
    }
    auto session = std::unique_ptr<Session>(new Session(connection, wakeFd, patience));
    if (!session->ready()) return nullptr;
    return session;
  }

  ~Session() { xcb_disconnect(connection_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool broken() const { return xcb_connection_has_error(connection_) != 0; }

  Result read() {
    dropQueuedEvents();
    // A window of its own for each read, so that a late event of a read
    // given up cannot be taken for one of the next.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_convert_selection(connection_, window, clipboard_, utf8String_, property_,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    Result result = receive(window);
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
    return result;
  }

 private:
  Session(xcb_connection_t* connection, int wakeFd, std::chrono::milliseconds patience)
      : connection_(connection), wakeFd_(wakeFd), patience_(patience) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen != nullptr ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
    clipboard_ = xcb::internAtom(connection_, "CLIPBOARD");
    utf8String_ = xcb::internAtom(connection_, "UTF8_STRING");
    incr_ = xcb::internAtom(connection_, "INCR");
    property_ = xcb::internAtom(connection_, "QUORVIX_CLIPBOARD");
  }

  bool ready() const {
    return root_ != XCB_WINDOW_NONE && clipboard_ != XCB_ATOM_NONE &&
           utf8String_ != XCB_ATOM_NONE && incr_ != XCB_ATOM_NONE && property_ != XCB_ATOM_NONE;
  }

  Result receive(xcb_window_t window) {
    const auto notice = waitFor([&](const xcb_generic_event_t& event) {
      if (xcb::eventType(event) != XCB_SELECTION_NOTIFY) return false;
      const auto& selection = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
      return selection.requestor == window && selection.selection == clipboard_;
    });
    if (!notice) return {Outcome::nothing, {}};
    // No owner, or one that does not offer UTF-8.
    if (reinterpret_cast<const xcb_selection_notify_event_t&>(*notice).property == XCB_ATOM_NONE) {
      return {Outcome::askToolkit, {}};
    }

    std::string text;
    const Portion first = takeProperty(window, text);
    if (first.type == incr_) return receiveIncrements(window, first.announced);
    if (first.type != utf8String_ || first.format != 8) return {Outcome::askToolkit, {}};
    return ClipboardReader::judge(std::move(text));
  }

  // The owner hands a large text over in increments: each time the
  // property is deleted it writes the next, and an empty one at the end.
  Result receiveIncrements(xcb_window_t window, std::size_t announced) {
    std::string text;
    text.reserve(std::min(announced, kLargestReserve));
    for (;;) {
      const auto written = waitFor([&](const xcb_generic_event_t& event) {
        if (xcb::eventType(event) != XCB_PROPERTY_NOTIFY) return false;
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return change.window == window && change.atom == property_ &&
               change.state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!written) return {Outcome::nothing, {}};
      const Portion portion = takeProperty(window, text);
      if (portion.type != utf8String_ || portion.format != 8) return {Outcome::askToolkit, {}};
      if (portion.bytes == 0) return ClipboardReader::judge(std::move(text));
    }
  }

  struct Portion {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::size_t bytes = 0;
    std::size_t announced = 0;  // an increment announcement's size hint
  };

  // Appends the property's value to `into` and deletes the property, which
  // the server does once its last portion has been read.
  Portion takeProperty(xcb_window_t window, std::string& into) {
    Portion portion;
    std::uint32_t offset = 0;
    for (;;) {
      const auto cookie = xcb_get_property(connection_, 1, window, property_,
                                           XCB_GET_PROPERTY_TYPE_ANY, offset, kPortionUnits);
      const xcb::Owned<xcb_get_property_reply_t> reply(
          xcb_get_property_reply(connection_, cookie, nullptr));
      if (!reply) return {};
      portion.type = reply->type;
      portion.format = reply->format;
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
      const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
      if (reply->type == incr_ && length >= 4) {
        std::uint32_t size = 0;
        std::memcpy(&size, value, sizeof size);
        portion.announced = size;
        return portion;
      }
      into.append(value, length);
      portion.bytes += length;
      if (reply->bytes_after == 0 || length == 0) return portion;
      offset += static_cast<std::uint32_t>(length / 4);
    }
  }

  void dropQueuedEvents() {
    while (xcb::Owned<xcb_generic_event_t>(xcb_poll_for_event(connection_))) {
    }
  }

  // The first event that `match` takes, or nothing when the owner stays
  // silent for the patience, the connection breaks or the reader stops.
  template <typename Match>
  xcb::Owned<xcb_generic_event_t> waitFor(Match match) {
    const int timeout = static_cast<int>(patience_.count());
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        xcb::Owned<xcb_generic_event_t> event(raw);
        if (match(*event)) return event;
      }
      if (broken()) return nullptr;
      pollfd watched[] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      const int ready = poll(watched, 2, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || watched[1].revents != 0) return nullptr;
    }
  }

  xcb_connection_t* connection_;
  int wakeFd_;
  std::chrono::milliseconds patience_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_atom_t utf8String_ = XCB_ATOM_NONE;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
};

}  // namespace

struct X11ClipboardReader::Impl {
  Impl(std::string name, std::chrono::milliseconds wait)
      : displayName(std::move(name)), patience(wait) {}

  std::string displayName;
  std::chrono::milliseconds patience;
  std::unique_ptr<Session> session;  // the reader thread's alone
  ReaderThread thread;               // last: its reads use the members above

  Result readOnce(int wakeFd) {
    if (!session || session->broken()) session = Session::open(displayName, wakeFd, patience);
    return session ? session->read() : Result{};
  }
};

X11ClipboardReader::X11ClipboardReader(std::string displayName, std::chrono::milliseconds patience)
    : impl_(std::make_unique<Impl>(std::move(displayName), patience)) {}

X11ClipboardReader::~X11ClipboardReader() = default;

void X11ClipboardReader::read(Done done) {
  impl_->thread.push([impl = impl_.get()](int wakeFd) { return impl->readOnce(wakeFd); },
                     std::move(done));
}

}  // namespace quorvix::shell
