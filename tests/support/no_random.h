#pragma once

// A random source that gives only zero bytes, for tool tests that must not
// depend on chance.

#include <cstddef>
#include <span>

#include "tools/clock.h"

namespace quorvix::tools {

class NoRandom final : public RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    for (auto& b : out) b = std::byte{0};
  }
};

}  // namespace quorvix::tools
