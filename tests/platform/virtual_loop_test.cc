/*
 * The tests move the loop's clock by hand with advance() and compare what the callbacks recorded
 * with the expected order and times. Timers fire inside advance(), and posted tasks run inside
 * runPending() or advance(), on the thread that calls them.
 */
#include "platform/virtual_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace quorvix::platform {
namespace {

using std::chrono::milliseconds;

TEST(VirtualLoop, TimersRunAtTheirTimeInOrder) {
  VirtualLoop loop;
  std::string log;
  // The text is captured by copy because the parameter is gone by the time the timer fires; the
  // log and the loop outlive their callbacks.
  const auto note = [&](std::string what) {
    return [&log, &loop, what] { log += what + "@" + std::to_string(loop.now().count()) + " "; };
  };
  loop.startTimer(milliseconds(400), note("auto-run"));
  loop.startTimer(milliseconds(50), note("paste"));
  // Due at the same time as the timer before it, so the order of starting decides.
  loop.startTimer(milliseconds(50), note("paste2"));
  const auto cancelled = loop.startTimer(milliseconds(100), note("cancelled"));
  loop.cancelTimer(cancelled);
  loop.cancelTimer(cancelled);  // twice is harmless

  loop.advance(milliseconds(49));
  EXPECT_EQ(log, "");
  loop.advance(milliseconds(1));
  EXPECT_EQ(log, "paste@50 paste2@50 ");
  // The clock goes from 50 to 1050 in one step, yet the callback must see 400, its own due time.
  loop.advance(milliseconds(1000));
  EXPECT_EQ(log, "paste@50 paste2@50 auto-run@400 ");
  EXPECT_EQ(loop.now(), milliseconds(1050));
  EXPECT_EQ(loop.armedTimers(), 0u);
}

TEST(VirtualLoop, RepeatingTimersRunUntilCancelledEvenFromWithin) {
  VirtualLoop loop;
  std::vector<long> ticks;
  // Declared before the callback, which reads it by reference at the third tick, long after the
  // assignment.
  Loop::TimerId id = 0;
  id = loop.startRepeatingTimer(milliseconds(12), [&] {
    ticks.push_back(loop.now().count());
    if (ticks.size() == 3) loop.cancelTimer(id);
  });
  loop.advance(milliseconds(100));
  EXPECT_EQ(ticks, (std::vector<long>{12, 24, 36}));
  EXPECT_EQ(loop.armedTimers(), 0u);
}

TEST(VirtualLoop, PostedTasksRunBeforeAndBetweenTimers) {
  VirtualLoop loop;
  std::string log;
  loop.post([&] {
    log += "a";
    loop.post([&] { log += "b"; });  // posted by a task: runs in the same round
  });
  loop.startTimer(milliseconds(10), [&] {
    log += "t";
    loop.post([&] { log += "c"; });
  });
  // Due together with the timer above, whose posted "c" must still run before this "u".
  loop.startTimer(milliseconds(10), [&] { log += "u"; });
  loop.runPending();
  EXPECT_EQ(log, "ab");
  loop.advance(milliseconds(10));
  EXPECT_EQ(log, "abtcu");
}

TEST(VirtualLoop, TasksPostedFromOtherThreadsAreAwaited) {
  VirtualLoop loop;
  bool ran = false;
  EXPECT_FALSE(loop.waitForPost(milliseconds(1)));
  std::thread other([&] { loop.post([&] { ran = true; }); });
  EXPECT_TRUE(loop.waitForPost(milliseconds(10000)));
  // The join comes before the check, so that the posting thread has finished with the loop.
  other.join();
  EXPECT_FALSE(ran);  // nothing runs until the loop runs it
  loop.runPending();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quorvix::platform
