#pragma once

// Randomness reaches the core only through a RandomSource, so that tests can
// fix it.

#include <cstddef>
#include <span>

namespace quorvix::platform {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::byte> out) = 0;
};

// The operating system's random source (getrandom).
class SystemRandom final : public RandomSource {
 public:
  void fill(std::span<std::byte> out) override;
};

}  // namespace quorvix::platform
