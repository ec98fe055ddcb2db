#include "platform/background_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace quorvix::platform {
namespace {

int niceOf(pid_t thread) {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

// Only the thread that asks yields: the threads that answer keys, the
// main one first, keep their priority.
TEST(BackgroundThread, LowersOnlyTheCallingThread) {
  const int mainBefore = niceOf(gettid());
  int workerBefore = 0;
  int workerAfter = 0;
  std::thread([&] {
    workerBefore = niceOf(gettid());
    yieldToInteractiveThreads();
    workerAfter = niceOf(gettid());
  }).join();
  EXPECT_EQ(workerAfter, std::max(workerBefore, 10));
  EXPECT_EQ(niceOf(gettid()), mainBefore);
  int sibling = 0;
  std::thread([&] { sibling = niceOf(gettid()); }).join();
  EXPECT_EQ(sibling, mainBefore);
}

}  // namespace
}  // namespace quorvix::platform
