#pragma once

// A Loop in virtual time for tests: nothing runs until the test says so, and
// time moves only when the test moves it, so that a 400 ms or 1000 ms timer
// is checked exactly and at once.

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/loop.h"

namespace quorvix::platform {

class VirtualLoop final : public Loop {
 public:
  void post(Task task) override;
  TimerId startTimer(std::chrono::milliseconds delay, Task task) override;
  TimerId startRepeatingTimer(std::chrono::milliseconds interval, Task task) override;
  void cancelTimer(TimerId id) override;

  std::chrono::milliseconds now() const { return now_; }
  std::size_t armedTimers() const { return timers_.size(); }
  // When the earliest armed timer is due; nothing when none is armed.
  std::optional<std::chrono::milliseconds> nextDue() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
  }

  // Runs posted tasks, and those they post, until none is left.
  void runPending();
  // Moves time forward by `span`, running every timer whose time comes, in
  // order of time (equal times in the order they were started), with the
  // posted tasks run before and after each.
  void advance(std::chrono::milliseconds span);
  // Waits in real time until a task has been posted, for completions that
  // come from other threads; answers whether one came within `timeout`.
  bool waitForPost(std::chrono::milliseconds timeout);

 private:
  struct Timer {
    Task task;
    std::chrono::milliseconds interval;  // zero for a one-shot timer
  };
  // Due time and start order; the id is the start order.
  using TimerKey = std::pair<std::chrono::milliseconds, TimerId>;

  TimerId arm(std::chrono::milliseconds delay, Task task, std::chrono::milliseconds interval);

  std::chrono::milliseconds now_{0};
  TimerId nextId_ = 1;
  std::map<TimerKey, Timer> timers_;
  std::map<TimerId, TimerKey> timerKeys_;

  std::mutex postedMutex_;
  std::condition_variable posted_;
  std::vector<Task> postedTasks_;
};

}  // namespace quorvix::platform
