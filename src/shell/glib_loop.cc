#include "shell/glib_loop.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/guarded_call.h"

namespace quorvix::shell {

namespace {

// Tasks posted from any thread, run in order by one idle source that exists
// only while the queue is not empty.
struct PostQueue {
  GMainContext* context;
  std::mutex mutex;
  std::vector<platform::Loop::Task> tasks;
  GSource* source = nullptr;  // pending dispatch, if any
  bool closed = false;
};

gboolean runPosted(gpointer data) {
  auto* queue = static_cast<PostQueue*>(data);
  std::vector<platform::Loop::Task> batch;
  {
    const std::lock_guard lock(queue->mutex);
    batch.swap(queue->tasks);
    g_source_unref(queue->source);
    queue->source = nullptr;
  }
  // Tasks posted by this batch wait for the next dispatch, so a task that
  // keeps posting cannot starve the sockets.
  for (auto& task : batch) guardedCall(task);
  return G_SOURCE_REMOVE;
}

guint toMilliseconds(std::chrono::milliseconds span) {
  if (span.count() <= 0) return 0;
  if (span.count() > G_MAXUINT) return G_MAXUINT;
  return static_cast<guint>(span.count());
}

}  // namespace

// Timers are one queue ordered by their time, woken by one GLib source.
// GLib alone would run timers that fall due together, as when a long task
// held the loop, in the order they were started; a rule that counts on an
// earlier timer having run (a paste's check before the line's auto-run)
// would then see the later one first.
struct GLibLoop::Impl {
  struct Timer {
    Task task;
    std::chrono::milliseconds interval{0};  // zero: runs once
  };
  using Key = std::pair<gint64, TimerId>;  // when due (monotonic µs), then start order

  GMainContext* context = g_main_context_ref_thread_default();
  GMainLoop* mainLoop = g_main_loop_new(context, FALSE);
  std::unique_ptr<PostQueue> posts = std::make_unique<PostQueue>(context);
  std::map<Key, Timer> timers;
  std::unordered_map<TimerId, Key> keys;
  GSource* wake = nullptr;
  TimerId nextTimerId = 1;

  Impl();
  TimerId arm(std::chrono::milliseconds delay, Task task, std::chrono::milliseconds interval);
  void cancel(TimerId id);
  void runDue();
  static gboolean onWake(gpointer data) {
    guardedCall([data] { static_cast<Impl*>(data)->runDue(); });
    return G_SOURCE_CONTINUE;
  }
  void rewake() {
    g_source_set_ready_time(wake, timers.empty() ? -1 : timers.begin()->first.first);
  }
};

namespace {

gboolean dispatchWake(GSource* source, GSourceFunc callback, gpointer data) {
  g_source_set_ready_time(source, -1);
  return callback(data);
}

gint64 dueIn(std::chrono::milliseconds delay) {
  return g_get_monotonic_time() + static_cast<gint64>(toMilliseconds(delay)) * 1000;
}

}  // namespace

GLibLoop::Impl::Impl() {
  // GLib keeps the pointer and never writes through it.
  static const GSourceFuncs funcs = {nullptr, nullptr, dispatchWake, nullptr, nullptr, nullptr};
  wake = g_source_new(const_cast<GSourceFuncs*>(&funcs), sizeof(GSource));
  g_source_set_priority(wake, G_PRIORITY_DEFAULT);
  g_source_set_callback(wake, onWake, this, nullptr);
  g_source_attach(wake, context);
}

platform::Loop::TimerId GLibLoop::Impl::arm(std::chrono::milliseconds delay, Task task,
                                            std::chrono::milliseconds interval) {
  const TimerId id = nextTimerId++;
  const Key key{dueIn(delay), id};
  timers.emplace(key, Timer{std::move(task), interval});
  keys.emplace(id, key);
  rewake();
  return id;
}

void GLibLoop::Impl::cancel(TimerId id) {
  const auto found = keys.find(id);
  if (found == keys.end()) return;
  timers.erase(found->second);
  keys.erase(found);
  rewake();
}

// Runs the timers due now, in order of their time. Those started meanwhile
// wait for the next dispatch, even when due at once, so that a timer that
// keeps starting timers cannot hold the loop.
void GLibLoop::Impl::runDue() {
  const gint64 now = g_get_monotonic_time();
  std::vector<TimerId> due;
  for (const auto& [key, timer] : timers) {
    if (key.first > now) break;
    due.push_back(key.second);
  }
  for (const TimerId id : due) {
    const auto found = keys.find(id);
    if (found == keys.end()) continue;  // cancelled by a timer before it
    auto entry = timers.find(found->second);
    Timer timer = std::move(entry->second);
    timers.erase(entry);
    keys.erase(found);
    if (timer.interval.count() > 0) {
      // A repeating timer keeps its id, re-armed before it runs so that it
      // may cancel itself.
      const Key next{dueIn(timer.interval), id};
      timers.emplace(next, Timer{timer.task, timer.interval});
      keys.emplace(id, next);
    }
    guardedCall(timer.task);
  }
  rewake();
}

GLibLoop::GLibLoop() : impl_(std::make_unique<Impl>()) {}

GLibLoop::~GLibLoop() {
  impl_->timers.clear();
  impl_->keys.clear();
  g_source_destroy(impl_->wake);
  g_source_unref(impl_->wake);
  impl_->wake = nullptr;

  std::vector<Task> dropped;
  {
    PostQueue& queue = *impl_->posts;
    const std::lock_guard lock(queue.mutex);
    queue.closed = true;
    dropped.swap(queue.tasks);
    if (queue.source != nullptr) {
      g_source_destroy(queue.source);
      g_source_unref(queue.source);
      queue.source = nullptr;
    }
  }
  g_main_loop_unref(impl_->mainLoop);
  g_main_context_unref(impl_->context);
}

void GLibLoop::post(Task task) {
  PostQueue& queue = *impl_->posts;
  const std::lock_guard lock(queue.mutex);
  if (queue.closed) return;
  queue.tasks.push_back(std::move(task));
  if (queue.source != nullptr) return;
  queue.source = g_idle_source_new();
  g_source_set_priority(queue.source, G_PRIORITY_DEFAULT);
  g_source_set_callback(queue.source, runPosted, &queue, nullptr);
  g_source_attach(queue.source, queue.context);
}

platform::Loop::TimerId GLibLoop::startTimer(std::chrono::milliseconds delay, Task task) {
  return impl_->arm(delay, std::move(task), std::chrono::milliseconds(0));
}

platform::Loop::TimerId GLibLoop::startRepeatingTimer(std::chrono::milliseconds interval,
                                                      Task task) {
  // A zero interval would run the timer at every turn of the loop.
  return impl_->arm(interval, std::move(task), std::max(interval, std::chrono::milliseconds(1)));
}

void GLibLoop::cancelTimer(TimerId id) {
  impl_->cancel(id);
}

void GLibLoop::run() {
  g_main_loop_run(impl_->mainLoop);
}

void GLibLoop::quit() {
  g_main_loop_quit(impl_->mainLoop);
}

}  // namespace quorvix::shell
