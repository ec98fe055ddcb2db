#pragma once

// A descriptor that wakes a thread waiting in poll(): one thread wakes it,
// the waiting one takes the wake-up. Once woken and never taken, it stays
// readable, which a stop wants.

namespace quorvix::shell {

class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  // False where no descriptor could be made.
  bool valid() const { return fd_ >= 0; }
  // For poll(): readable once woken.
  int fd() const { return fd_; }
  void wake() const;
  // Takes every wake-up so far; never waits.
  void take() const;

 private:
  int fd_;
};

}  // namespace quorvix::shell
