#pragma once

// PCRE2 looks behind only over alternatives of one fixed length each, where
// JavaScript takes any lookbehind. A body without captures is rewritten to
// such alternatives: repetitions at its left edge keep only their minimum
// (Y{m,n}Z matches before a position exactly when Y{m}Z does), the rest is
// multiplied out. What stays unbounded, or too many, is refused.

#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "regex/pattern_tree.h"
#include "regex/regex_error.h"

namespace quorvix::regex {

// One alternative: pieces of fixed length, to be written one after another.
using PieceList = std::vector<const Node*>;

class LookbehindExpansion {
 public:
  LookbehindExpansion(bool ignoreCase, bool unicode) : ignoreCase_(ignoreCase), unicode_(unicode) {}

  // The pieces point into `body` or into nodes this object keeps, so both
  // must outlive their use.
  std::expected<std::vector<PieceList>, RegexError> spellOut(const Node& body);

 private:
  const Node* keep(Node node);
  bool expand(const Node& node, std::vector<PieceList>& out);
  bool product(std::vector<PieceList>& left, const std::vector<PieceList>& right);
  // False, with the error set, when the alternatives grew past the limits.
  bool withinLimits(const std::vector<PieceList>& alternatives);
  bool fail(std::string message);

  bool ignoreCase_;
  bool unicode_;
  std::deque<Node> arena_;
  std::optional<std::string> error_;
};

}  // namespace quorvix::regex
