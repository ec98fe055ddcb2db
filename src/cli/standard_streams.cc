#include "cli/standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/string_fill.h"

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

// Reads without zero-filling the buffer first: standard input may be a file
// of many megabytes, and touching its pages twice costs more than the copy.
void ProcessStreams::readInput(std::string& out) {
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  constexpr std::size_t kChunk = 1 << 20;
  bool done = false;
  while (!done) {
    const std::size_t used = out.size();
    const std::size_t room = expected > 0 ? expected + 1 : std::max(used, kChunk);
    expected = 0;  // a file that grew while being read goes on in chunks
    text::fillString(out, used + room, [&](char* data, std::size_t size) {
      std::size_t filled = used;
      while (filled < size) {
        const ssize_t n = ::read(STDIN_FILENO, data + filled, size - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          done = true;
          break;
        }
        filled += static_cast<std::size_t>(n);
      }
      return filled;
    });
  }
}

void ProcessStreams::writeOut(std::string_view text) { writeAll(STDOUT_FILENO, text); }

void ProcessStreams::writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

}  // namespace quorvix::cli
