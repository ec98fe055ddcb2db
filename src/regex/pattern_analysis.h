#pragma once

// Facts about the parts of a parsed pattern that its translation depends
// on: the lengths a part can match, whether it holds captures or
// backreferences, and in which order it tries the empty match.

#include <cstdint>
#include <unordered_map>

#include "regex/pattern_tree.h"

namespace quorvix::regex {

inline constexpr std::uint64_t kInfiniteLength = UINT64_MAX;

struct NodeInfo {
  std::uint64_t minLength = 0;  // in characters of the mode
  std::uint64_t maxLength = 0;  // kInfiniteLength without a bound
  bool hasCapture = false;
  bool hasBackreference = false;
};

// Answers are kept per node (by address), so the tree must outlive this.
class PatternAnalysis {
 public:
  const NodeInfo& info(const Node& node);
  bool nullable(const Node& node) { return info(node).minLength == 0; }
  // Whether the empty match is the last thing the node tries, so that
  // PCRE2's habit of leaving a loop after an empty iteration and
  // JavaScript's refusal of such an iteration come to the same.
  bool emptyIsLastResort(const Node& node);

 private:
  std::unordered_map<const Node*, NodeInfo> cache_;
};

// Whether some capture inside may be skipped by an iteration of a loop
// whose body this is (`mandatory`: the path down to here is always taken).
// Captures inside negative lookarounds never survive and do not count.
bool hasOptionalCapture(const Node& node, bool mandatory);

}  // namespace quorvix::regex
