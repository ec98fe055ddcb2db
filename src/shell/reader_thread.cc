#include "shell/reader_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace quorvix::shell {

ReaderThread::ReaderThread()
    : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { run(); }) {}

ReaderThread::~ReaderThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  if (wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
  }
  thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ReaderThread::push(Work work, ClipboardReader::Done done) {
  {
    const std::lock_guard lock(mutex_);
    reads_.push_back({std::move(work), std::move(done)});
  }
  queued_.notify_one();
}

void ReaderThread::run() {
  for (;;) {
    Read read;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !reads_.empty(); });
      if (stopping_) return;
      read = std::move(reads_.front());
      reads_.pop_front();
    }
    ClipboardReader::Result result;
    try {
      if (read.work) result = read.work(wakeFd_);
    } catch (...) {
      // Out of memory for the text: the toolkit would fare no better.
      result = {ClipboardReader::Outcome::nothing, {}};
    }
    try {
      if (read.done) read.done(std::move(result));
    } catch (...) {
      // A reader that cannot hand its answer on still serves the next.
    }
  }
}

}  // namespace quorvix::shell
