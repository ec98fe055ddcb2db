#include "shell/reader_thread.h"

#include <utility>

namespace quorvix::shell {

ReaderThread::ReaderThread() : thread_([this] { run(); }) {}

ReaderThread::~ReaderThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_one();
  wake_.wake();
  thread_.join();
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
      if (read.work) result = read.work(wake_.fd());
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
