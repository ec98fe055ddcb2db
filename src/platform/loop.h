#pragma once

// The one thread that owns the launcher, as its logic sees it: tasks posted
// to it and timers on it. The desktop app runs it on the GLib main loop;
// tests run it in virtual time.

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorvix::platform {

class Loop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;

  virtual ~Loop() = default;

  // Runs `task` on the loop's thread soon after. The one call allowed from
  // any thread: completions of the disk and the clipboard come back this way.
  virtual void post(Task task) = 0;

  // Runs `task` once, `delay` from now. Timer calls come from the loop's
  // thread only.
  virtual TimerId startTimer(std::chrono::milliseconds delay, Task task) = 0;
  // Runs `task` every `interval` until the timer is cancelled.
  virtual TimerId startRepeatingTimer(std::chrono::milliseconds interval, Task task) = 0;
  // A timer that has run out or was cancelled already is ignored.
  virtual void cancelTimer(TimerId id) = 0;
};

}  // namespace quorvix::platform
