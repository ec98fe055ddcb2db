/*
 * Checks what code may rely on when it posts tasks and starts timers on a GLibLoop: their order,
 * the thread they run on, cancelling, exceptions and teardown. Most tests queue their work first,
 * turn the loop with `bounded.run()` until a task quits it, and then compare a log or a counter.
 * The tasks write to locals of the test by reference, without locks, because they run on the
 * thread that called run(). The teardown test never runs its loop and turns the default GLib
 * context by hand.
 */
#include "shell/glib_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvix::shell {
namespace {

using std::chrono::milliseconds;

// Runs `loop` until a task quits it; a stuck test ends after five seconds
// with `timedOut` set.
struct Bounded {
  // The five seconds are set up here, before the test queues its own work. The timer's task holds
  // `this`, so the object must stay in place while the loop runs.
  explicit Bounded(GLibLoop& loop) : loop(loop) {
    guard = loop.startTimer(milliseconds(5000), [this] {
      timedOut = true;
      // Plain `loop` would name the constructor's parameter, which the lambda does not capture.
      this->loop.quit();
    });
  }
  void run() {
    loop.run();
    loop.cancelTimer(guard);
  }
  GLibLoop& loop;
  platform::Loop::TimerId guard;
  bool timedOut = false;
};

TEST(GLibLoop, PostedTasksRunInOrderAndNotBeforeTheLoopRuns) {
  GLibLoop loop;
  Bounded bounded(loop);
  std::string log;
  // The queue first holds this task and the one that logs "b". This one logs "a" and posts "c"
  // behind "b", which gives "abc"; a nested post run at once would give "acb".
  loop.post([&] {
    log += "a";
    loop.post([&] {  // posted by a task: runs after the ones already waiting
      log += "c";
      loop.quit();
    });
  });
  loop.post([&] { log += "b"; });
  // post() only queues, even when called on the loop's own thread.
  EXPECT_EQ(log, "");
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(log, "abc");
}

TEST(GLibLoop, PostsFromOtherThreadsRunOnTheLoopThreadInEachThreadsOrder) {
  GLibLoop loop;
  Bounded bounded(loop);
  constexpr int kThreads = 4;
  constexpr int kPosts = 500;
  const auto loopThread = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kThreads);
  int total = 0;
  bool allOnLoopThread = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        // `t` and `i` are copied because both change or end before the task runs. How the four
        // threads' posts mix is left open; the check further down is on the order within one
        // thread.
        loop.post([&, t, i] {
          allOnLoopThread = allOnLoopThread && std::this_thread::get_id() == loopThread;
          seen[t].push_back(i);
          // The 2000th task (4 threads of 500 posts) quits, so a lost post shows up as a timeout.
          if (++total == kThreads * kPosts) loop.quit();
        });
      }
    });
  }
  // The loop turns while the threads are still posting, so posts also have to wake a loop that is
  // waiting. Joining comes after, when the tasks have been counted.
  bounded.run();
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_TRUE(allOnLoopThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(GLibLoop, TimersRunInOrderOfTheirTime) {
  GLibLoop loop;
  Bounded bounded(loop);
  std::string log;
  // The longest timer is started first, so running them in start order would fail.
  loop.startTimer(milliseconds(60), [&] {
    log += "60 ";
    loop.quit();
  });
  loop.startTimer(milliseconds(30), [&] { log += "30 "; });
  loop.startTimer(milliseconds(0), [&] { log += "0 "; });
  loop.startTimer(milliseconds(30), [&] { log += "30b "; });  // same time: start order
  const auto start = std::chrono::steady_clock::now();
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(log, "0 30 30b 60 ");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(60));
}

// A loop held up past several timers' times still runs them in order of
// their time, not of their start: a later rule may depend on an earlier one
// having run (a paste's check before the line's own auto-run).
TEST(GLibLoop, TimersOverdueTogetherRunInOrderOfTheirTime) {
  GLibLoop loop;
  Bounded bounded(loop);
  std::string log;
  // Starting the timers inside a task keeps the loop from running one in between. After the sleep
  // the first four are overdue, at 10, 30, 30 and 40 ms; the 0 ms timer started then is due at
  // about 80, so it comes last.
  loop.post([&] {
    loop.startTimer(milliseconds(40), [&] { log += "40 "; });
    loop.startTimer(milliseconds(30), [&] { log += "30 "; });
    loop.startTimer(milliseconds(10), [&] { log += "10 "; });
    loop.startTimer(milliseconds(30), [&] { log += "30b "; });
    std::this_thread::sleep_for(milliseconds(80));  // the loop is busy past all of them
    loop.startTimer(milliseconds(0), [&] {
      log += "0 ";
      loop.startTimer(milliseconds(0), [&] { loop.quit(); });
    });
  });
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(log, "10 30 30b 40 0 ");
}

TEST(GLibLoop, CancelledTimersNeverRun) {
  struct Case {
    const char* name;
    bool cancelFromAnotherTimer;
  };
  const Case kCases[] = {{"before the loop runs", false}, {"from an earlier timer", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GLibLoop loop;
    Bounded bounded(loop);
    bool ran = false;
    const auto victim = loop.startTimer(milliseconds(40), [&] { ran = true; });
    if (c.cancelFromAnotherTimer) {
      loop.startTimer(milliseconds(10), [&] { loop.cancelTimer(victim); });
    } else {
      loop.cancelTimer(victim);
    }
    loop.cancelTimer(victim);  // twice is harmless
    loop.cancelTimer(987654);  // so is an id never given
    // At 80 ms the victim's 40 ms are long past, so one still alive would have set `ran` before
    // the loop ends.
    loop.startTimer(milliseconds(80), [&] { loop.quit(); });
    bounded.run();
    EXPECT_FALSE(bounded.timedOut);
    EXPECT_FALSE(ran);
  }
}

TEST(GLibLoop, OneShotTimerIsOverWhenItsTaskRuns) {
  GLibLoop loop;
  Bounded bounded(loop);
  int runs = 0;
  // Declared ahead of the call so that the task can capture it by reference; the id is filled in
  // before the loop runs.
  platform::Loop::TimerId self = 0;
  self = loop.startTimer(milliseconds(5), [&] {
    ++runs;
    loop.cancelTimer(self);  // cancelling itself: ignored, nothing breaks
    loop.startTimer(milliseconds(5), [&] {
      ++runs;
      loop.quit();
    });
  });
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(runs, 2);
}

TEST(GLibLoop, RepeatingTimerRunsUntilCancelledEvenFromItsOwnTask) {
  GLibLoop loop;
  Bounded bounded(loop);
  int ticks = 0;
  platform::Loop::TimerId repeating = 0;
  repeating = loop.startRepeatingTimer(milliseconds(5), [&] {
    if (++ticks == 4) loop.cancelTimer(repeating);
  });
  // Four ticks take about 20 ms. The rest of the 150 ms leaves room for many more, so a timer that
  // outlived its cancel would push `ticks` past 4.
  loop.startTimer(milliseconds(150), [&] { loop.quit(); });
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(ticks, 4);
}

TEST(GLibLoop, AThrowingTaskDoesNotStopTheLoop) {
  GLibLoop loop;
  Bounded bounded(loop);
  std::string log;
  loop.post([] { throw std::runtime_error("posted"); });
  loop.post([&] { log += "post "; });
  // An int is no std::exception, so a loop that caught just that type would let this one through.
  loop.startTimer(milliseconds(1), [] { throw 42; });
  int ticks = 0;
  platform::Loop::TimerId repeating = 0;
  repeating = loop.startRepeatingTimer(milliseconds(2), [&] {
    // Cancel and quit come before the throw, since nothing after it would run. The first two
    // throws must leave the timer repeating, or `ticks` never reaches 3.
    if (++ticks == 3) {
      loop.cancelTimer(repeating);
      loop.quit();
    }
    throw std::logic_error("repeating");
  });
  bounded.run();
  EXPECT_FALSE(bounded.timedOut);
  EXPECT_EQ(log, "post ");
  EXPECT_EQ(ticks, 3);
}

TEST(GLibLoop, DestroyingTheLoopDropsWhatIsPending) {
  auto token = std::make_shared<int>(0);
  bool ran = false;
  {
    GLibLoop loop;
    loop.post([&ran, token] { ran = true; });
    loop.startTimer(milliseconds(0), [&ran, token] { ran = true; });
    loop.startRepeatingTimer(milliseconds(1), [&ran, token] { ran = true; });
    // One reference is the test's own, and the three tasks hold a copy apiece.
    EXPECT_EQ(token.use_count(), 4);
  }
  EXPECT_EQ(token.use_count(), 1);  // every task was destroyed with the loop
  // Nothing of it is left on the default context either.
  std::this_thread::sleep_for(milliseconds(5));
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quorvix::shell
