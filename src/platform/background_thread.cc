#include "platform/background_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace quorvix::platform {

namespace {

// A nice value, as the scheduler weighs them: at 10 such a thread has about
// a tenth of the share of one at 0 while both want the processor.
constexpr int kBackgroundNice = 10;

}  // namespace

void yieldToInteractiveThreads() noexcept {
  // On Linux a thread's id names it alone to getpriority and setpriority.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, self);
  // A thread started lower already (the whole app under `nice`) stays so.
  if (errno != 0 || now >= kBackgroundNice) return;
  [[maybe_unused]] const int failed = setpriority(PRIO_PROCESS, self, kBackgroundNice);
}

}  // namespace quorvix::platform
