#pragma once

// The thread a clipboard reader takes its bytes on: reads run one at a
// time, in the order asked, and a read that waits on the owner can be woken
// when the reader stops.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/clipboard_reader.h"
#include "shell/wake_fd.h"

namespace quorvix::shell {

class ReaderThread {
 public:
  // Runs on the thread. It may wait on `wakeFd` beside what it reads:
  // readable means the reader stops.
  using Work = std::function<ClipboardReader::Result(int wakeFd)>;

  ReaderThread();
  // Wakes a read under way and waits for it; reads still queued are dropped
  // unanswered, their work never run.
  ~ReaderThread();
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Queues `work`; its answer goes to `done` on the thread. Work that throws
  // (out of memory for a text) answers `nothing`.
  void push(Work work, ClipboardReader::Done done);

 private:
  struct Read {
    Work work;
    ClipboardReader::Done done;
  };
  void run();

  WakeFd wake_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Read> reads_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace quorvix::shell
