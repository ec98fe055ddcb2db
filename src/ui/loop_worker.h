#pragma once

// Work handed to a thread of its own, whose answer comes back on the loop's
// thread. An answer that arrives after its worker is gone is dropped, and
// so is the loop then: the owner of the worker may end while the thread
// still works.

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/loop.h"

namespace quorvix::ui {

class LoopWorker {
 public:
  explicit LoopWorker(platform::Loop& loop) : link_(std::make_shared<Link>()) {
    link_->loop = &loop;
  }
  // On the loop's thread, where the answers are handed over too.
  ~LoopWorker() {
    const std::lock_guard lock(link_->mutex);
    link_->loop = nullptr;
  }
  LoopWorker(const LoopWorker&) = delete;
  LoopWorker& operator=(const LoopWorker&) = delete;

  // Runs `work` on a new thread, then `done` with its answer on the loop.
  // Work that runs out of memory answers nothing. False when no thread
  // could be started: nothing runs then.
  template <typename Answer>
  bool start(std::function<Answer()> work, std::function<void(Answer)> done) {
    try {
      std::thread([link = link_, work = std::move(work), done = std::move(done)] {
        std::optional<Answer> answer;
        try {
          answer.emplace(work());
        } catch (const std::bad_alloc&) {
          return;
        }
        const std::lock_guard lock(link->mutex);
        if (link->loop == nullptr) return;
        link->loop->post([link, done, answer = std::move(*answer)]() mutable {
          if (link->loop != nullptr) done(std::move(answer));
        });
      }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

 private:
  struct Link {
    std::mutex mutex;
    platform::Loop* loop = nullptr;
  };
  std::shared_ptr<Link> link_;
};

}  // namespace quorvix::ui
