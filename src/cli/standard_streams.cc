#include "cli/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorvix::cli {

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe: nobody is left to tell
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ProcessStreams::inputIsTerminal() const { return ::isatty(STDIN_FILENO) == 1; }

void ProcessStreams::readInput(std::string& out) {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    out.reserve(out.size() + static_cast<std::size_t>(info.st_size) + 1);
  }
  constexpr std::size_t kChunk = 1 << 20;
  for (;;) {
    const std::size_t used = out.size();
    if (out.capacity() == used) out.reserve(std::max(out.capacity() * 2, used + kChunk));
    out.resize(out.capacity());
    const ssize_t n = ::read(STDIN_FILENO, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) {
      out.resize(used);
      continue;
    }
    out.resize(used + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) return;
  }
}

void ProcessStreams::writeOut(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void ProcessStreams::writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace quorvix::cli
