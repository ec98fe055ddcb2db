#pragma once

// The parsed form of a JavaScript pattern. Character sets are final: case
// closure under the i flag and class negation have already been applied, so
// a set means exactly the characters it matches.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "regex/char_set.h"

namespace quorvix::regex {

struct ClassSet {
  CharSet chars;
  // v flag only: strings of other lengths than one (possibly empty), which
  // the class matches longest first.
  std::vector<std::u32string> strings;
};

enum class NodeKind {
  Empty,
  Literal,          // one character (code unit without u/v)
  Class,            // a set, also for ".", escapes and case-folded letters
  LineStart,        // ^
  LineEnd,          // $
  WordBoundary,     // \b
  NotWordBoundary,  // \B
  Group,            // capturing (group > 0) or not
  Look,
  Backreference,
  Sequence,
  Alternation,
  Repeat,
};

enum class LookKind { Ahead, NegativeAhead, Behind, NegativeBehind };

inline constexpr std::uint32_t kUnbounded = UINT32_MAX;

struct Node {
  NodeKind kind = NodeKind::Empty;
  char32_t literal = 0;
  std::shared_ptr<const ClassSet> set;
  int group = 0;  // Group: its number, 0 when not capturing; Backreference: the target
  LookKind look = LookKind::Ahead;
  std::uint32_t min = 0;
  std::uint32_t max = 0;  // kUnbounded for no upper limit
  bool greedy = true;
  std::vector<Node> children;
};

struct ParsedPattern {
  Node root;
  int groupCount = 0;
  // Index i holds the name of group i + 1, empty for an unnamed group.
  std::vector<std::string> groupNames;
};

bool isLook(const Node& node);
bool isBehind(const Node& node);

}  // namespace quorvix::regex
