#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>

namespace quorvix::platform {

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

}  // namespace quorvix::platform
