#include "tools/clock.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

namespace quorvix::tools {

std::int64_t SystemClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemRandom::fill(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // the kernel always has randomness after boot; nothing sane to do
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace quorvix::tools
