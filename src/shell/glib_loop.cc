#include "shell/glib_loop.h"

#include <glib.h>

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

struct TimerTable;

// Lives as long as its source: GLib's destroy notify deletes it, and defers
// that while the source is being dispatched.
struct Timer {
  platform::Loop::Task task;
  bool repeating = false;
  bool cancelled = false;
  GSource* source = nullptr;
  // Set while the table still lists this timer.
  TimerTable* table = nullptr;
  platform::Loop::TimerId id = 0;
};

struct TimerTable {
  std::unordered_map<platform::Loop::TimerId, Timer*> timers;

  void forget(Timer* timer) {
    if (timer->table == nullptr) return;
    timers.erase(timer->id);
    timer->table = nullptr;
  }
};

gboolean runTimer(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  if (timer->cancelled) return G_SOURCE_REMOVE;
  if (!timer->repeating) {
    // A one-shot timer is over before its task runs, so that the task may
    // start timers, or cancel this id, without effect.
    timer->cancelled = true;
    if (timer->table != nullptr) timer->table->forget(timer);
    platform::Loop::Task task = std::move(timer->task);
    guardedCall(task);
    return G_SOURCE_REMOVE;
  }
  guardedCall(timer->task);
  return timer->cancelled ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void dropTimer(gpointer data) {
  auto* timer = static_cast<Timer*>(data);
  if (timer->table != nullptr) timer->table->forget(timer);
  delete timer;
}

guint toMilliseconds(std::chrono::milliseconds span) {
  if (span.count() <= 0) return 0;
  if (span.count() > G_MAXUINT) return G_MAXUINT;
  return static_cast<guint>(span.count());
}

}  // namespace

struct GLibLoop::Impl {
  GMainContext* context = g_main_context_ref_thread_default();
  GMainLoop* mainLoop = g_main_loop_new(context, FALSE);
  std::unique_ptr<PostQueue> posts = std::make_unique<PostQueue>(context);
  TimerTable timerTable;
  TimerId nextTimerId = 1;

  TimerId arm(std::chrono::milliseconds delay, Task task, bool repeating);
  void cancel(Timer* timer);
};

GLibLoop::GLibLoop() : impl_(std::make_unique<Impl>()) {}

GLibLoop::~GLibLoop() {
  std::vector<Timer*> timers;
  for (const auto& entry : impl_->timerTable.timers) timers.push_back(entry.second);
  for (Timer* timer : timers) impl_->cancel(timer);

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

platform::Loop::TimerId GLibLoop::Impl::arm(std::chrono::milliseconds delay, Task task,
                                            bool repeating) {
  const TimerId id = nextTimerId++;
  auto* timer = new Timer{std::move(task), repeating};
  timer->source = g_timeout_source_new(toMilliseconds(delay));
  timer->table = &timerTable;
  timer->id = id;
  g_source_set_callback(timer->source, runTimer, timer, dropTimer);
  timerTable.timers.emplace(id, timer);
  g_source_attach(timer->source, context);
  g_source_unref(timer->source);  // the context holds it now
  return id;
}

// The source may be dispatching right now (a task cancelling its own timer):
// GLib then destroys it, and the Timer, when the dispatch returns.
void GLibLoop::Impl::cancel(Timer* timer) {
  timerTable.forget(timer);
  timer->cancelled = true;
  g_source_destroy(timer->source);
}

platform::Loop::TimerId GLibLoop::startTimer(std::chrono::milliseconds delay, Task task) {
  return impl_->arm(delay, std::move(task), false);
}

platform::Loop::TimerId GLibLoop::startRepeatingTimer(std::chrono::milliseconds interval,
                                                      Task task) {
  return impl_->arm(interval, std::move(task), true);
}

void GLibLoop::cancelTimer(TimerId id) {
  const auto found = impl_->timerTable.timers.find(id);
  if (found == impl_->timerTable.timers.end()) return;
  impl_->cancel(found->second);
}

void GLibLoop::run() {
  g_main_loop_run(impl_->mainLoop);
}

void GLibLoop::quit() {
  g_main_loop_quit(impl_->mainLoop);
}

}  // namespace quorvix::shell
