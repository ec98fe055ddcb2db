#include "shell/wayland_clipboard_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/guarded_call.h"
#include "shell/reader_thread.h"
#include "shell/wayland_offers.h"

namespace quorvix::shell {

namespace {

using Outcome = ClipboardReader::Outcome;
using Result = ClipboardReader::Result;

// The formats asked for, best first; anything else is left to the toolkit.
constexpr std::array<std::string_view, 2> kTextFormats = {"text/plain;charset=utf-8",
                                                          "UTF8_STRING"};
// Version 3 adds nothing a reader needs, but is what compositors offer.
constexpr std::uint32_t kManagerVersion = 3;
// A pipe this large lets an owner write in long strides.
constexpr int kPipeBytes = 1 << 20;

// The pipe's end an owner writes the text into; closed when the read is
// done or dropped.
class PipeEnd {
 public:
  explicit PipeEnd(int fd) : fd_(fd) {}
  ~PipeEnd() { ::close(fd_); }
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  // Everything the owner writes until it closes its end, or nothing when
  // it falls silent for `patience` or `wakeFd` wakes the read.
  Result take(std::chrono::milliseconds patience, int wakeFd) const {
    std::string text;
    std::vector<char> chunk(kPipeBytes);
    const int timeout = static_cast<int>(patience.count());
    for (;;) {
      const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
      if (got > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) return ClipboardReader::judge(std::move(text));
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return {Outcome::nothing, {}};
      pollfd watched[] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      const int ready = poll(watched, 2, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || watched[1].revents != 0) return {Outcome::nothing, {}};
    }
  }

 private:
  int fd_;
};

}  // namespace

struct WaylandClipboardReader::Impl {
  explicit Impl(std::chrono::milliseconds wait) : patience(wait) {}
  ~Impl() {
    offers.clear();
    if (device != nullptr) wl_data_device_destroy(device);
    if (manager != nullptr) wl_data_device_manager_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (wrapper != nullptr) wl_proxy_wrapper_destroy(wrapper);
    if (queue != nullptr) wl_event_queue_destroy(queue);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  // The display as seen from this reader's queue: what is made through it
  // answers on that queue, not on the toolkit's.
  wl_display* wrapper = nullptr;
  wl_registry* registry = nullptr;
  wl_data_device_manager* manager = nullptr;
  wl_data_device* device = nullptr;
  WaylandOffers offers;
  std::chrono::milliseconds patience;
  ReaderThread thread;

  // The newest selection's best text format; none where it has no text.
  std::string_view textFormat() const {
    const std::vector<std::string>* types = offers.selectionTypes();
    if (types == nullptr) return {};
    for (const std::string_view format : kTextFormats) {
      if (std::ranges::find(*types, format) != types->end()) return format;
    }
    return {};
  }

  static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
    guardedCall([&] {
      Impl& impl = *static_cast<Impl*>(data);
      if (impl.manager != nullptr ||
          std::strcmp(interface, wl_data_device_manager_interface.name) != 0) {
        return;
      }
      impl.manager = static_cast<wl_data_device_manager*>(wl_registry_bind(
          registry, name, &wl_data_device_manager_interface, std::min(version, kManagerVersion)));
    });
  }
  static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};
};

std::unique_ptr<WaylandClipboardReader> WaylandClipboardReader::create(
    wl_display* display, wl_seat* seat, std::chrono::milliseconds patience) {
  if (display == nullptr || seat == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>(patience);
  impl->display = display;
  impl->queue = wl_display_create_queue(display);
  impl->wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (impl->queue == nullptr || impl->wrapper == nullptr) return nullptr;
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(impl->wrapper), impl->queue);
  impl->registry = wl_display_get_registry(impl->wrapper);
  wl_registry_add_listener(impl->registry, &Impl::kRegistryListener, impl.get());
  if (wl_display_roundtrip_queue(display, impl->queue) < 0 || impl->manager == nullptr) {
    return nullptr;
  }
  // The seat belongs to the toolkit's queue; the device made from it is
  // moved to this reader's before any event can reach it.
  auto* seatHere = static_cast<wl_seat*>(wl_proxy_create_wrapper(seat));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(seatHere), impl->queue);
  impl->device = wl_data_device_manager_get_data_device(impl->manager, seatHere);
  wl_proxy_wrapper_destroy(seatHere);
  impl->offers.listen(impl->device);
  wl_display_flush(display);
  return std::unique_ptr<WaylandClipboardReader>(new WaylandClipboardReader(std::move(impl)));
}

WaylandClipboardReader::WaylandClipboardReader(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

WaylandClipboardReader::~WaylandClipboardReader() = default;

void WaylandClipboardReader::read(Done done) {
  Impl& impl = *impl_;
  // The toolkit's loop has already taken in every event up to the one that
  // led here (a key, a gained focus), the selection before it included;
  // this reader's share waits on its queue.
  wl_display_dispatch_queue_pending(impl.display, impl.queue);
  const std::string format(impl.textFormat());
  int ends[2] = {-1, -1};
  if (format.empty() || pipe2(ends, O_CLOEXEC) != 0) {
    impl.thread.push(nullptr, std::move(done));
    return;
  }
  // Only this end waits by poll; the owner may write as it pleases.
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes);
  wl_data_offer_receive(impl.offers.selection(), format.c_str(), ends[1]);
  wl_display_flush(impl.display);
  // The request carries its own copy of the writing end.
  ::close(ends[1]);
  auto end = std::make_shared<const PipeEnd>(ends[0]);
  impl.thread.push(
      [end, patience = impl.patience](int wakeFd) { return end->take(patience, wakeFd); },
      std::move(done));
}

}  // namespace quorvix::shell
