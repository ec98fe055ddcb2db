#pragma once

// The launcher's loop on a GLib main context: the context that is the
// thread default where the loop is made (the global default context on the
// main thread), so that libsoup's sockets and these tasks share one thread.

#include <memory>

#include "platform/loop.h"

namespace quorvix::shell {

class GLibLoop final : public platform::Loop {
 public:
  GLibLoop();
  // Drops the tasks and timers still pending. Threads that post (the data
  // file's writer) must be done before this.
  ~GLibLoop() override;
  GLibLoop(const GLibLoop&) = delete;
  GLibLoop& operator=(const GLibLoop&) = delete;

  void post(Task task) override;
  TimerId startTimer(std::chrono::milliseconds delay, Task task) override;
  TimerId startRepeatingTimer(std::chrono::milliseconds interval, Task task) override;
  void cancelTimer(TimerId id) override;

  // Dispatches until quit(); quit() may come from any thread and from
  // before run().
  void run();
  void quit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
