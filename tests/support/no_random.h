#pragma once

// A random source that gives only zero bytes, for tool tests that must not
// depend on chance.

#include <cstddef>
#include <span>

#include "platform/random_source.h"

namespace quorvix::tools {

class NoRandom final : public platform::RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    for (auto& b : out) b = std::byte{0};
  }
};

}  // namespace quorvix::tools
