#pragma once

#include <cstddef>

namespace quorvix::regex {

// Where a group matched, in UTF-16 code units: [begin, end).
struct CaptureSpan {
  std::size_t begin;
  std::size_t end;
  friend bool operator==(const CaptureSpan&, const CaptureSpan&) = default;
};

}  // namespace quorvix::regex
