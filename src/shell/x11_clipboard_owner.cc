#include "shell/x11_clipboard_owner.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/wake_fd.h"
#include "shell/xcb_support.h"

namespace quorvix::shell {

namespace {

using Clock = std::chrono::steady_clock;

// A reader that stops taking increments for this long is given up, as the
// toolkit does, so that its text is let go.
constexpr auto kStalled = std::chrono::seconds(30);
// The largest property written at once; a larger text goes in increments of
// it. The toolkit's size, which every reader here takes.
constexpr std::size_t kLargestProperty = std::size_t{256} * 1024;

struct Atoms {
  xcb_atom_t clipboard = XCB_ATOM_NONE;
  xcb_atom_t targets = XCB_ATOM_NONE;
  xcb_atom_t timestamp = XCB_ATOM_NONE;
  xcb_atom_t utf8String = XCB_ATOM_NONE;
  xcb_atom_t plainUtf8 = XCB_ATOM_NONE;
  xcb_atom_t incr = XCB_ATOM_NONE;
  // A property of the owner's own window, changed to learn the server's time.
  xcb_atom_t clock = XCB_ATOM_NONE;

  static std::optional<Atoms> intern(xcb_connection_t* connection) {
    Atoms atoms{xcb::internAtom(connection, "CLIPBOARD"),
                xcb::internAtom(connection, "TARGETS"),
                xcb::internAtom(connection, "TIMESTAMP"),
                xcb::internAtom(connection, "UTF8_STRING"),
                xcb::internAtom(connection, "text/plain;charset=utf-8"),
                xcb::internAtom(connection, "INCR"),
                xcb::internAtom(connection, "QUORVIX_OWNER_CLOCK")};
    const xcb_atom_t all[] = {atoms.clipboard, atoms.targets, atoms.timestamp, atoms.utf8String,
                              atoms.plainUtf8, atoms.incr,    atoms.clock};
    if (std::find(std::begin(all), std::end(all), XCB_ATOM_NONE) != std::end(all)) {
      return std::nullopt;
    }
    return atoms;
  }
};

// The text as Latin-1, for readers that ask for STRING; none where it has a
// character beyond it. The text is well-formed UTF-8.
std::shared_ptr<const std::string> latin1Of(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      latin1 += static_cast<char>(byte);
    } else if ((byte == 0xc2 || byte == 0xc3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      latin1 += static_cast<char>(((byte & 0x1f) << 6) | (next & 0x3f));
    } else {
      return nullptr;
    }
  }
  return std::make_shared<const std::string>(std::move(latin1));
}

// A read handed over in increments: each time the reader deletes the
// property, the next part is written, and an empty one at the end.
struct Transfer {
  xcb_window_t requestor;
  xcb_atom_t property;
  xcb_atom_t type;
  std::shared_ptr<const std::string> bytes;
  std::size_t offset = 0;
  Clock::time_point moved;
};

struct Offer {
  text::SharedText text;
  X11ClipboardOwner::Taken taken;
};

}  // namespace

struct X11ClipboardOwner::Impl {
  Impl(xcb_connection_t* display, xcb_window_t own, const Atoms& known)
      : connection(display), window(own), atoms(known) {
    const std::size_t largestRequest = std::size_t{xcb_get_maximum_request_length(connection)} * 4;
    increment = std::min(kLargestProperty, largestRequest - 100);
  }

  ~Impl() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wakeFd.wake();
    if (thread.joinable()) thread.join();
    xcb_destroy_window(connection, window);
    xcb_disconnect(connection);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  xcb_connection_t* const connection;
  const xcb_window_t window;
  const Atoms atoms;
  const WakeFd wakeFd;
  std::size_t increment = kLargestProperty;

  std::mutex mutex;
  std::deque<Offer> offers;
  bool stopping = false;

  // The thread's alone from here on.
  text::SharedText text;  // what is offered; empty when not the owner
  bool owning = false;
  xcb_timestamp_t takenAt = XCB_CURRENT_TIME;
  // The text as Latin-1, made at the first STRING read; null when it is not.
  std::optional<std::shared_ptr<const std::string>> latin1;
  std::vector<Transfer> transfers;
  std::thread thread;  // last: starts once everything above exists

  void run() {
    for (;;) {
      while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
        handle(*xcb::Owned<xcb_generic_event_t>(raw));
      }
      std::deque<Offer> queued;
      {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        queued.swap(offers);
      }
      if (!queued.empty()) {
        for (Offer& offer : queued) take(std::move(offer));
        continue;  // taking may have queued events
      }
      xcb_flush(connection);
      dropStalled();
      const int timeout = transfers.empty() ? -1 : 1000;
      pollfd watched[] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                          {wakeFd.fd(), POLLIN, 0}};
      const bool broken = xcb_connection_has_error(connection) != 0;
      // A broken display is watched no more; offers are still answered.
      const int ready = poll(broken ? watched + 1 : watched, broken ? 1 : 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      // poll() fills in the entries it was given: the wake-up is the second
      // either way.
      if (ready > 0 && watched[1].revents != 0) wakeFd.take();
    }
  }

  void take(Offer offer) {
    bool taken = false;
    if (xcb_connection_has_error(connection) == 0) {
      const xcb_timestamp_t now = serverTime();
      xcb_set_selection_owner(connection, window, atoms.clipboard, now);
      const xcb::Owned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
          connection, xcb_get_selection_owner(connection, atoms.clipboard), nullptr));
      taken = owner && owner->owner == window;
      if (taken) {
        text = std::move(offer.text);
        owning = true;
        takenAt = now;
        latin1.reset();
      }
    }
    try {
      if (offer.taken) offer.taken(taken);
    } catch (...) {
      // Out of memory telling the app; the offer itself stands.
    }
  }

  // The server's time now, for the selection's owner to be stamped with it:
  // a zero-length change of a property of our own window is answered by a
  // notice that carries it. Reads asked meanwhile are served.
  xcb_timestamp_t serverTime() {
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms.clock, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* raw = xcb_wait_for_event(connection)) {
      const xcb::Owned<xcb_generic_event_t> event(raw);
      if (xcb::eventType(*event) == XCB_PROPERTY_NOTIFY) {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
        if (change.window == window && change.atom == atoms.clock) return change.time;
      }
      handle(*event);
    }
    return XCB_CURRENT_TIME;
  }

  void handle(const xcb_generic_event_t& event) {
    switch (xcb::eventType(event)) {
      case 0:
        forgetRequestor(reinterpret_cast<const xcb_generic_error_t&>(event).resource_id);
        break;
      case XCB_SELECTION_REQUEST:
        answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_SELECTION_CLEAR:
        if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection ==
            atoms.clipboard) {
          // Reads under way keep their own hold on the text.
          owning = false;
          text = {};
          latin1.reset();
        }
        break;
      case XCB_PROPERTY_NOTIFY:
        moveOn(reinterpret_cast<const xcb_property_notify_event_t&>(event));
        break;
      default:
        break;
    }
  }

  void answer(const xcb_selection_request_event_t& request) {
    // Readers from before ICCCM name no property; the target stands for it.
    const xcb_atom_t property =
        request.property != XCB_ATOM_NONE ? request.property : request.target;
    const bool current = request.selection == atoms.clipboard && owning &&
                         (request.time == XCB_CURRENT_TIME || request.time >= takenAt);
    bool served = false;
    try {
      served = current && serve(request.requestor, property, request.target);
    } catch (...) {
      // Out of memory for a Latin-1 form or a transfer: the read is refused.
    }
    xcb_selection_notify_event_t notice{};
    notice.response_type = XCB_SELECTION_NOTIFY;
    notice.time = request.time;
    notice.requestor = request.requestor;
    notice.selection = request.selection;
    notice.target = request.target;
    notice.property = served ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notice));
  }

  bool serve(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    if (target == atoms.targets) {
      const xcb_atom_t offered[] = {atoms.targets, atoms.timestamp, atoms.utf8String,
                                    atoms.plainUtf8, XCB_ATOM_STRING};
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          std::size(offered), offered);
      return true;
    }
    if (target == atoms.timestamp) {
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                          32, 1, &takenAt);
      return true;
    }
    if (target == atoms.utf8String || target == atoms.plainUtf8) {
      hand(requestor, property, target,
           text.shared() ? text.shared() : std::make_shared<const std::string>());
      return true;
    }
    if (target == XCB_ATOM_STRING) {
      if (!latin1) latin1 = latin1Of(text.view());
      if (!*latin1) return false;
      hand(requestor, property, XCB_ATOM_STRING, *latin1);
      return true;
    }
    return false;
  }

  // Writes `bytes` whole, or announces increments for a text larger than a
  // property may be.
  void hand(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
            std::shared_ptr<const std::string> bytes) {
    if (bytes->size() <= increment) {
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                          static_cast<std::uint32_t>(bytes->size()), bytes->data());
      return;
    }
    std::erase_if(transfers, [&](const Transfer& transfer) {
      return transfer.requestor == requestor && transfer.property == property;
    });
    // The reader's deletions of the property say when to write the next part.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &mask);
    const auto announced = static_cast<std::uint32_t>(
        std::min<std::size_t>(bytes->size(), std::numeric_limits<std::uint32_t>::max()));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atoms.incr, 32, 1,
                        &announced);
    transfers.push_back({requestor, property, type, std::move(bytes), 0, Clock::now()});
  }

  void moveOn(const xcb_property_notify_event_t& change) {
    if (change.state != XCB_PROPERTY_DELETE) return;
    const auto found = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& t) {
      return t.requestor == change.window && t.property == change.atom;
    });
    if (found == transfers.end()) return;
    const std::size_t part = std::min(increment, found->bytes->size() - found->offset);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, found->requestor, found->property,
                        found->type, 8, static_cast<std::uint32_t>(part),
                        found->bytes->data() + found->offset);
    found->offset += part;
    found->moved = Clock::now();
    if (part == 0) finish(found);
  }

  void finish(std::vector<Transfer>::iterator done) {
    const xcb_window_t requestor = done->requestor;
    transfers.erase(done);
    const bool more = std::any_of(transfers.begin(), transfers.end(),
                                  [&](const Transfer& t) { return t.requestor == requestor; });
    if (!more) {
      const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &none);
    }
  }

  // A window the server no longer knows (its reader quit): its reads end.
  void forgetRequestor(xcb_window_t gone) {
    std::erase_if(transfers, [&](const Transfer& transfer) { return transfer.requestor == gone; });
  }

  void dropStalled() {
    const auto now = Clock::now();
    std::erase_if(transfers,
                  [&](const Transfer& transfer) { return now - transfer.moved > kStalled; });
  }
};

std::unique_ptr<X11ClipboardOwner> X11ClipboardOwner::open(const std::string& displayName) {
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
  const xcb_screen_t* screen = xcb_connection_has_error(connection) == 0
                                   ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data
                                   : nullptr;
  const auto atoms = screen != nullptr ? Atoms::intern(connection) : std::nullopt;
  if (!atoms) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  xcb_flush(connection);
  auto impl = std::make_unique<Impl>(connection, window, *atoms);
  // Its end destroys the window and closes the connection.
  if (!impl->wakeFd.valid()) return nullptr;
  impl->thread = std::thread([raw = impl.get()] { raw->run(); });
  return std::unique_ptr<X11ClipboardOwner>(new X11ClipboardOwner(std::move(impl)));
}

X11ClipboardOwner::X11ClipboardOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11ClipboardOwner::~X11ClipboardOwner() = default;

void X11ClipboardOwner::offer(text::SharedText text, Taken taken) {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->offers.push_back({std::move(text), std::move(taken)});
  }
  impl_->wakeFd.wake();
}

std::uint32_t X11ClipboardOwner::window() const {
  return impl_->window;
}

}  // namespace quorvix::shell
