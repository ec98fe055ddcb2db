/*
 * Drives a ReaderThread through its push calls, where a job pairs a read, which gets a wake
 * descriptor, with a callback that takes the Result. The tests wait on a promise, let the thread
 * leave its scope, and inspect what the callbacks left behind after that, so the plain vector and
 * flags need no lock.
 */
#include "shell/reader_thread.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace quorvix::shell {
namespace {

using Outcome = ClipboardReader::Outcome;
using Result = ClipboardReader::Result;
using namespace std::chrono_literals;

TEST(ReaderThread, AnswersEachReadInTheOrderAskedAndAThrowingOneWithNothing) {
  std::vector<std::string> answers;
  std::promise<void> allDone;
  {
    ReaderThread thread;
    thread.push(
        [](int) {
          return Result{Outcome::text, "first"};
        },
        [&](Result r) { answers.push_back(r.text); });
    thread.push(
        [](int) -> Result { throw std::bad_alloc(); },
        [&](Result r) { answers.push_back(r.outcome == Outcome::nothing ? "nothing" : "?"); });
    thread.push(nullptr, [&](Result r) {
      answers.push_back(r.outcome == Outcome::askToolkit ? "toolkit" : "?");
      allDone.set_value();
    });
    // The last callback fulfils the promise, so once it is ready the two earlier answers must
    // already be in the vector if the order holds.
    ASSERT_EQ(allDone.get_future().wait_for(10s), std::future_status::ready);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"first", "nothing", "toolkit"}));
}

// An owner that never answers must not hold the app's exit: stopping wakes
// the read that waits, and what was queued behind it never runs.
TEST(ReaderThread, StoppingWakesAWaitingReadAndDropsTheQueuedOnes) {
  std::promise<void> waiting;
  auto woken = std::make_shared<bool>(false);
  auto laterRan = std::make_shared<bool>(false);
  const auto start = std::chrono::steady_clock::now();
  {
    ReaderThread thread;
    thread.push(
        [&, woken](int wakeFd) {
          waiting.set_value();
          // A return of 1 means the descriptor became readable; a timeout returns 0 and leaves the
          // flag false.
          pollfd wake{wakeFd, POLLIN, 0};
          *woken = poll(&wake, 1, 30'000) == 1;
          return Result{Outcome::nothing, {}};
        },
        nullptr);
    thread.push(
        [laterRan](int) {
          *laterRan = true;
          return Result{};
        },
        [laterRan](Result) { *laterRan = true; });
    // Stopping before the first read has begun could drop it too, and nothing would be woken.
    ASSERT_EQ(waiting.get_future().wait_for(10s), std::future_status::ready);
  }
  EXPECT_TRUE(*woken);
  EXPECT_FALSE(*laterRan);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace quorvix::shell
