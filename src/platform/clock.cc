/*
 * Reads the system's wall clock, which may jump when the time is adjusted.
 */
#include "platform/clock.h"

#include <chrono>

namespace quorvix::platform {

std::int64_t SystemClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quorvix::platform
