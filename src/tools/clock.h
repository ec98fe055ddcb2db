#pragma once

// Time and randomness reach the tools only through these, so that tests can
// fix them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quorvix::tools {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t nowMs() const = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::byte> out) = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
};

// The operating system's random source (getrandom).
class SystemRandom final : public RandomSource {
 public:
  void fill(std::span<std::byte> out) override;
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t ms) : ms_(ms) {}
  std::int64_t nowMs() const override { return ms_; }
  void set(std::int64_t ms) { ms_ = ms; }

 private:
  std::int64_t ms_;
};

}  // namespace quorvix::tools
