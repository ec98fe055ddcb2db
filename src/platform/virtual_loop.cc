/*
 * Runs posted tasks and timers in simulated time, on the thread that calls runPending or advance.
 * Timers sit in two maps, one ordered by due time and id, the other giving that key for an id, and
 * both must change together. Only the posted tasks are guarded by the mutex; timers and now_
 * belong to one thread.
 */
#include "platform/virtual_loop.h"

#include <algorithm>

namespace quorvix::platform {

void VirtualLoop::post(Task task) {
  {
    const std::lock_guard lock(postedMutex_);
    postedTasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

Loop::TimerId VirtualLoop::startTimer(std::chrono::milliseconds delay, Task task) {
  return arm(delay, std::move(task), std::chrono::milliseconds(0));
}

Loop::TimerId VirtualLoop::startRepeatingTimer(std::chrono::milliseconds interval, Task task) {
  // A zero interval would run forever within one instant.
  if (interval.count() <= 0) interval = std::chrono::milliseconds(1);
  return arm(interval, std::move(task), interval);
}

Loop::TimerId VirtualLoop::arm(std::chrono::milliseconds delay, Task task,
                               std::chrono::milliseconds interval) {
  const TimerId id = nextId_++;
  // A negative delay counts as zero, so no timer is due before now_.
  const TimerKey key{now_ + std::max(delay, std::chrono::milliseconds(0)), id};
  timers_.emplace(key, Timer{std::move(task), interval});
  timerKeys_.emplace(id, key);
  return id;
}

void VirtualLoop::cancelTimer(TimerId id) {
  const auto found = timerKeys_.find(id);
  if (found == timerKeys_.end()) return;
  timers_.erase(found->second);
  timerKeys_.erase(found);
}

void VirtualLoop::runPending() {
  while (true) {
    std::vector<Task> tasks;
    {
      const std::lock_guard lock(postedMutex_);
      // Tasks run outside the lock, so they may call post themselves; what they post runs in the
      // next round.
      tasks.swap(postedTasks_);
    }
    if (tasks.empty()) return;
    for (Task& task : tasks) task();
  }
}

void VirtualLoop::advance(std::chrono::milliseconds span) {
  const std::chrono::milliseconds end = now_ + span;
  runPending();
  while (!timers_.empty() && timers_.begin()->first.first <= end) {
    auto first = timers_.begin();
    const auto [due, id] = first->first;
    Timer timer = std::move(first->second);
    timers_.erase(first);
    timerKeys_.erase(id);
    // A timer started by the task counts from this due time, not from `end`, and may still run
    // within this call.
    now_ = due;
    // A repeating timer keeps its id, re-armed before it runs so that it may
    // cancel itself.
    if (timer.interval.count() > 0) {
      const TimerKey next{due + timer.interval, id};
      // The task is copied, so cancelling the timer does not destroy the function being run.
      timers_.emplace(next, Timer{timer.task, timer.interval});
      timerKeys_.emplace(id, next);
    }
    timer.task();
    runPending();
  }
  now_ = end;
}

bool VirtualLoop::waitForPost(std::chrono::milliseconds timeout) {
  std::unique_lock lock(postedMutex_);
  return posted_.wait_for(lock, timeout, [this] { return !postedTasks_.empty(); });
}

}  // namespace quorvix::platform
