#pragma once

// Time reaches the core only through a Clock, so that tests can fix it.

#include <cstdint>

namespace quorvix::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
};

// A clock for tests: it stands still until it is set.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t ms) : ms_(ms) {}
  std::int64_t nowMs() const override { return ms_; }
  void set(std::int64_t ms) { ms_ = ms; }

 private:
  std::int64_t ms_;
};

}  // namespace quorvix::platform
