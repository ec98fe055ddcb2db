#include "shell/wayland_clipboard_owner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shell/guarded_call.h"
#include "shell/wake_fd.h"
#include "shell/wayland_offers.h"

namespace quorvix::shell {

namespace {

// Every name a reader may ask the text by; all are served the same UTF-8.
constexpr std::array<std::string_view, 3> kTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                        "text/plain"};
// Both the oldest version that lets go of what it made (the device's and
// the seat's release); a compositor with less has no clipboard for us.
constexpr std::uint32_t kManagerVersion = 3;
constexpr std::uint32_t kSeatVersion = 5;
// A reader that takes nothing for this long is given up, as on X11.
constexpr auto kStalled = std::chrono::seconds(30);
// The most written into a pipe at once.
constexpr std::size_t kStride = std::size_t{1} << 20;

// Writes `text` into a reader's pipe and closes it; stops early when the
// reader goes, stalls or `stopFd` is woken.
void writeAll(int fd, const std::shared_ptr<const std::string>& text, int stopFd) {
  // A reader that closes its end early answers EPIPE here rather than a
  // signal that would end the process; the signal stays with this thread,
  // which ends with it.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string_view bytes = text ? std::string_view(*text) : std::string_view();
  const int patience = static_cast<int>(std::chrono::milliseconds(kStalled).count());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + at, std::min(bytes.size() - at, kStride));
    if (put > 0) {
      at += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) break;
    pollfd watched[] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
    const int ready = poll(watched, 2, patience);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || watched[1].revents != 0) break;
  }
  ::close(fd);
}

// The threads that write the text into readers' pipes, one per read, so
// that a slow reader holds up neither the others nor the events.
class Writers {
 public:
  Writers() = default;
  ~Writers() {
    stop_.wake();
    for (Writer& writer : writers_) writer.thread.join();
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;

  // Takes `fd` whatever happens.
  void start(int fd, std::shared_ptr<const std::string> text) {
    std::erase_if(writers_, [](Writer& writer) {
      if (!writer.done->load()) return false;
      writer.thread.join();
      return true;
    });
    try {
      auto done = std::make_shared<std::atomic<bool>>(false);
      std::thread thread([fd, text = std::move(text), stop = stop_.fd(), done] {
        writeAll(fd, text, stop);
        done->store(true);
      });
      writers_.push_back({std::move(thread), std::move(done)});
    } catch (...) {
      ::close(fd);
      throw;
    }
  }

 private:
  struct Writer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  WakeFd stop_;
  std::vector<Writer> writers_;
};

template <typename Proxy>
void setQueue(Proxy* proxy, wl_event_queue* queue) {
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(proxy), queue);
}

}  // namespace

struct WaylandClipboardOwner::Impl {
  Impl() = default;
  ~Impl() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.wake();
    if (thread.joinable()) thread.join();
    // The thread is gone: what it dispatched is this thread's to end.
    for (Source* source : live) {
      wl_data_source_destroy(source->proxy);
      delete source;
    }
    if (keyboard != nullptr) wl_keyboard_release(keyboard);
    if (pointer != nullptr) wl_pointer_release(pointer);
    if (seat != nullptr) wl_seat_release(seat);
    offers.clear();
    if (device != nullptr) wl_data_device_release(device);
    if (sourceMaker != nullptr) wl_proxy_wrapper_destroy(sourceMaker);
    if (manager != nullptr) wl_data_device_manager_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (mainSide != nullptr) wl_proxy_wrapper_destroy(mainSide);
    if (display != nullptr) wl_display_flush(display);
    if (mainQueue != nullptr) wl_event_queue_destroy(mainQueue);
    if (threadQueue != nullptr) wl_event_queue_destroy(threadQueue);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // One offer: its proxy lives on the thread's queue, and only the thread
  // ends it once it was made.
  struct Source {
    Impl* owner;
    std::uint64_t number;
    text::SharedText text;
    wl_data_source* proxy = nullptr;
  };

  wl_display* display = nullptr;
  // The data device and its offers, dispatched on the toolkit's thread
  // alone: right after it dispatched its own share of the same events.
  wl_event_queue* mainQueue = nullptr;
  // The seat, its keyboard and pointer and the sources: dispatched by the
  // thread, since reads and serials come whether the window is busy or not.
  wl_event_queue* threadQueue = nullptr;
  wl_display* mainSide = nullptr;
  wl_registry* registry = nullptr;
  std::uint32_t managerName = 0;
  std::uint32_t seatName = 0;
  wl_data_device_manager* manager = nullptr;
  // The manager as seen from the thread's queue: sources made through it
  // answer there.
  wl_data_device_manager* sourceMaker = nullptr;
  wl_data_device* device = nullptr;

  // The toolkit's thread's alone.
  WaylandOffers offers;
  // Each offer carries a type of ours: this prefix and its number.
  std::string markPrefix;
  std::uint64_t made = 0;

  // The thread's alone once it runs.
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  Writers writers;

  std::atomic<std::uint32_t> serial{0};
  std::atomic<bool> haveSerial{false};

  std::mutex mutex;
  std::vector<Source*> live;  // made and not yet ended
  // Those to be ended by the thread, by number: one the compositor
  // cancelled meanwhile is gone, and its memory may hold a new one.
  std::vector<std::uint64_t> refused;
  bool stopping = false;
  WakeFd wake;
  std::thread thread;  // last: starts once everything above exists

  static Impl& of(void* data) { return *static_cast<Impl*>(data); }

  // Whether the newest selection carries a type that starts with `mark`.
  bool selectionMarked(std::string_view mark) const {
    const std::vector<std::string>* types = offers.selectionTypes();
    return types != nullptr && std::ranges::any_of(*types, [mark](const std::string& type) {
             return type.starts_with(mark);
           });
  }

  void noteSerial(std::uint32_t given) {
    serial.store(given);
    haveSerial.store(true);
  }

  // --- the thread ---

  void run() {
    const int connection = wl_display_get_fd(display);
    for (;;) {
      std::vector<std::uint64_t> ending;
      {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        ending.swap(refused);
      }
      for (const std::uint64_t number : ending) end(number);
      while (wl_display_prepare_read_queue(display, threadQueue) != 0) {
        if (wl_display_dispatch_queue_pending(display, threadQueue) < 0) return;
      }
      wl_display_flush(display);
      pollfd watched[] = {{connection, POLLIN, 0}, {wake.fd(), POLLIN, 0}};
      const int ready = poll(watched, 2, -1);
      if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
        if (wl_display_read_events(display) < 0) return;
      } else {
        wl_display_cancel_read(display);
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && (watched[0].revents & (POLLERR | POLLHUP)) != 0) return;
      }
      if (ready > 0 && watched[1].revents != 0) wake.take();
      if (wl_display_dispatch_queue_pending(display, threadQueue) < 0) return;
    }
  }

  // Ends a source, once: the compositor cancelled it or it was refused.
  void end(std::uint64_t number) {
    Source* source = nullptr;
    {
      const std::lock_guard lock(mutex);
      const auto found = std::ranges::find(live, number, &Source::number);
      if (found == live.end()) return;
      source = *found;
      live.erase(found);
    }
    wl_data_source_destroy(source->proxy);
    delete source;
  }

  static void onCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    guardedCall([&] {
      Impl& impl = of(data);
      const bool keys = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
      const bool pointing = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
      if (keys && impl.keyboard == nullptr) {
        impl.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(impl.keyboard, &kKeyboardListener, data);
      } else if (!keys && impl.keyboard != nullptr) {
        wl_keyboard_release(impl.keyboard);
        impl.keyboard = nullptr;
      }
      if (pointing && impl.pointer == nullptr) {
        impl.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(impl.pointer, &kPointerListener, data);
      } else if (!pointing && impl.pointer != nullptr) {
        wl_pointer_release(impl.pointer);
        impl.pointer = nullptr;
      }
    });
  }
  static void onSeatName(void*, wl_seat*, const char*) {}

  static void onKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    ::close(fd);
  }
  static void onKeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*,
                              wl_array*) {
    of(data).noteSerial(serial);
  }
  static void onKeyboardLeave(void* data, wl_keyboard*, std::uint32_t serial, wl_surface*) {
    of(data).noteSerial(serial);
  }
  static void onKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t,
                    std::uint32_t) {
    of(data).noteSerial(serial);
  }
  static void onModifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t,
                          std::uint32_t, std::uint32_t, std::uint32_t) {
    of(data).noteSerial(serial);
  }
  static void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

  static void onPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface*, wl_fixed_t,
                             wl_fixed_t) {
    of(data).noteSerial(serial);
  }
  static void onPointerLeave(void* data, wl_pointer*, std::uint32_t serial, wl_surface*) {
    of(data).noteSerial(serial);
  }
  static void onMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
  static void onButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t,
                       std::uint32_t) {
    of(data).noteSerial(serial);
  }
  static void onAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void onFrame(void*, wl_pointer*) {}
  static void onAxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void onAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void onAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static void onAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

  static void onTarget(void*, wl_data_source*, const char*) {}
  static void onSend(void* data, wl_data_source*, const char* type, std::int32_t fd) {
    guardedCall([&] {
      auto& source = *static_cast<Source*>(data);
      const bool text = std::ranges::find(kTextTypes, std::string_view(type)) != kTextTypes.end();
      if (!text) {
        ::close(fd);
        return;
      }
      source.owner->writers.start(fd, source.text.shared());
    });
  }
  static void onCancelled(void* data, wl_data_source*) {
    guardedCall([&] {
      auto* source = static_cast<Source*>(data);
      source->owner->end(source->number);
    });
  }
  static void onDropPerformed(void*, wl_data_source*) {}
  static void onDragFinished(void*, wl_data_source*) {}
  static void onAction(void*, wl_data_source*, std::uint32_t) {}

  // --- the toolkit's thread ---

  static void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
    guardedCall([&] {
      Impl& impl = of(data);
      if (impl.managerName == 0 &&
          std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        if (version >= kManagerVersion) impl.managerName = name;
      } else if (impl.seatName == 0 && std::strcmp(interface, wl_seat_interface.name) == 0) {
        if (version >= kSeatVersion) impl.seatName = name;
      }
    });
  }
  static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};
  static constexpr wl_seat_listener kSeatListener = {onCapabilities, onSeatName};
  static constexpr wl_keyboard_listener kKeyboardListener = {
      onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers, onRepeatInfo};
  static constexpr wl_pointer_listener kPointerListener = {
      .enter = onPointerEnter,
      .leave = onPointerLeave,
      .motion = onMotion,
      .button = onButton,
      .axis = onAxis,
      .frame = onFrame,
      .axis_source = onAxisSource,
      .axis_stop = onAxisStop,
      .axis_discrete = onAxisDiscrete,
      .axis_value120 = onAxisValue120,
  };
  static constexpr wl_data_source_listener kSourceListener = {
      onTarget, onSend, onCancelled, onDropPerformed, onDragFinished, onAction};
};

std::unique_ptr<WaylandClipboardOwner> WaylandClipboardOwner::create(wl_display* display) {
  if (display == nullptr) return nullptr;
  auto impl = std::make_unique<Impl>();
  Impl& owner = *impl;
  owner.display = display;
  owner.mainQueue = wl_display_create_queue(display);
  owner.threadQueue = wl_display_create_queue(display);
  owner.mainSide = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  if (owner.mainQueue == nullptr || owner.threadQueue == nullptr || owner.mainSide == nullptr ||
      !owner.wake.valid()) {
    return nullptr;
  }
  setQueue(owner.mainSide, owner.mainQueue);
  owner.registry = wl_display_get_registry(owner.mainSide);
  wl_registry_add_listener(owner.registry, &Impl::kRegistryListener, &owner);
  if (wl_display_roundtrip_queue(display, owner.mainQueue) < 0 || owner.managerName == 0 ||
      owner.seatName == 0) {
    return nullptr;
  }
  owner.manager = static_cast<wl_data_device_manager*>(wl_registry_bind(
      owner.registry, owner.managerName, &wl_data_device_manager_interface, kManagerVersion));
  // A seat of our own, for its keyboard's and pointer's serials; moved to
  // the thread's queue before the request leaves, so before any event.
  owner.seat = static_cast<wl_seat*>(
      wl_registry_bind(owner.registry, owner.seatName, &wl_seat_interface, kSeatVersion));
  setQueue(owner.seat, owner.threadQueue);
  wl_seat_add_listener(owner.seat, &Impl::kSeatListener, &owner);
  owner.device = wl_data_device_manager_get_data_device(owner.manager, owner.seat);
  owner.offers.listen(owner.device);
  owner.sourceMaker = static_cast<wl_data_device_manager*>(wl_proxy_create_wrapper(owner.manager));
  setQueue(owner.sourceMaker, owner.threadQueue);
  owner.markPrefix = "application/x-quorvix-copy;id=" + std::to_string(getpid()) + "-";
  owner.thread = std::thread([&owner] { owner.run(); });
  wl_display_flush(display);
  return std::unique_ptr<WaylandClipboardOwner>(new WaylandClipboardOwner(std::move(impl)));
}

WaylandClipboardOwner::WaylandClipboardOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WaylandClipboardOwner::~WaylandClipboardOwner() = default;

bool WaylandClipboardOwner::offer(text::SharedText text) {
  Impl& impl = *impl_;
  if (!impl.haveSerial.load()) return false;
  const std::uint64_t number = ++impl.made;
  auto* source = new Impl::Source{&impl, number, std::move(text)};
  source->proxy = wl_data_device_manager_create_data_source(impl.sourceMaker);
  if (source->proxy == nullptr) {
    delete source;
    return false;
  }
  // Nothing comes for the source before the selection request below.
  wl_data_source_add_listener(source->proxy, &Impl::kSourceListener, source);
  for (const std::string_view type : kTextTypes) {
    wl_data_source_offer(source->proxy, std::string(type).c_str());
  }
  const std::string mark = impl.markPrefix + std::to_string(number);
  wl_data_source_offer(source->proxy, mark.c_str());
  {
    const std::lock_guard lock(impl.mutex);
    impl.live.push_back(source);
  }
  wl_data_device_set_selection(impl.device, source->proxy, impl.serial.load());
  // The compositor announces a selection it took to the focused window
  // before it answers the round trip.
  if (wl_display_roundtrip_queue(impl.display, impl.mainQueue) >= 0 && impl.selectionMarked(mark)) {
    return true;
  }
  {
    const std::lock_guard lock(impl.mutex);
    impl.refused.push_back(number);
  }
  impl.wake.wake();
  return false;
}

bool WaylandClipboardOwner::holdsSelection() {
  wl_display_dispatch_queue_pending(impl_->display, impl_->mainQueue);
  return impl_->selectionMarked(impl_->markPrefix);
}

}  // namespace quorvix::shell
