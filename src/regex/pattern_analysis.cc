/*
 * Computes length bounds and capture facts bottom-up over the pattern tree, and answers two
 * questions about the order in which a part tries its matches. info() does the recursive work and
 * stores each result, and nullable() and emptyIsLastResort() build on it, so repeated questions
 * about one node are cheap. A node must not be changed once it has been asked about, since the
 * stored answer is found by address alone. hasOptionalCapture() is a separate walk that uses no
 * stored facts.
 */
#include "regex/pattern_analysis.h"

#include <algorithm>

namespace quorvix::regex {

namespace {

std::uint64_t addLengths(std::uint64_t a, std::uint64_t b) {
  return a == kInfiniteLength || b == kInfiniteLength ? kInfiniteLength : a + b;
}

std::uint64_t multiplyLength(std::uint64_t length, std::uint32_t count) {
  // Zero is tested before infinity: an unbounded body repeated 0 times has length 0, and so has an
  // empty body repeated without limit.
  if (length == 0 || count == 0) return 0;
  if (length == kInfiniteLength || count == kUnbounded) return kInfiniteLength;
  return length * count;
}

}  // namespace

const NodeInfo& PatternAnalysis::info(const Node& node) {
  // References into an unordered_map survive later insertions, so a returned NodeInfo stays valid
  // while the recursion adds more entries.
  if (const auto found = cache_.find(&node); found != cache_.end()) return found->second;
  NodeInfo result;
  switch (node.kind) {
    case NodeKind::Empty:
    case NodeKind::LineStart:
    case NodeKind::LineEnd:
    case NodeKind::WordBoundary:
    case NodeKind::NotWordBoundary:
      break;
    case NodeKind::Literal:
      result.minLength = result.maxLength = 1;
      break;
    case NodeKind::Class: {
      const ClassSet& set = *node.set;
      // The infinite start only marks that no member has been seen yet. A class with single
      // characters and the strings "" and "abc" ends with a minimum of 0 and a maximum of 3.
      std::uint64_t min = set.chars.empty() ? kInfiniteLength : 1;
      std::uint64_t max = set.chars.empty() ? 0 : 1;
      for (const auto& s : set.strings) {
        min = std::min<std::uint64_t>(min, s.size());
        max = std::max<std::uint64_t>(max, s.size());
      }
      // A class that matches nothing never consumes; count it as one.
      result.minLength = min == kInfiniteLength ? 1 : min;
      result.maxLength = std::max<std::uint64_t>(max, 1);
      break;
    }
    case NodeKind::Backreference:
      // The minimum stays 0, because a reference to a group that took no part, or that captured
      // nothing, matches the empty string.
      result.maxLength = kInfiniteLength;
      result.hasBackreference = true;
      break;
    case NodeKind::Look: {
      // Both lengths stay 0, since a lookaround consumes nothing; only the facts about captures
      // and references pass upwards.
      const NodeInfo& child = info(node.children[0]);
      result.hasCapture = child.hasCapture;
      result.hasBackreference = child.hasBackreference;
      break;
    }
    case NodeKind::Group: {
      result = info(node.children[0]);
      result.hasCapture = result.hasCapture || node.group > 0;
      break;
    }
    case NodeKind::Sequence:
      for (const Node& child : node.children) {
        const NodeInfo& c = info(child);
        result.minLength = addLengths(result.minLength, c.minLength);
        result.maxLength = addLengths(result.maxLength, c.maxLength);
        result.hasCapture = result.hasCapture || c.hasCapture;
        result.hasBackreference = result.hasBackreference || c.hasBackreference;
      }
      break;
    case NodeKind::Alternation: {
      // The minimum starts at infinity so that the first alternative can lower it; a|bcd gives 1
      // and 3.
      result.minLength = kInfiniteLength;
      for (const Node& child : node.children) {
        const NodeInfo& c = info(child);
        result.minLength = std::min(result.minLength, c.minLength);
        result.maxLength = std::max(result.maxLength, c.maxLength);
        result.hasCapture = result.hasCapture || c.hasCapture;
        result.hasBackreference = result.hasBackreference || c.hasBackreference;
      }
      break;
    }
    case NodeKind::Repeat: {
      const NodeInfo& c = info(node.children[0]);
      result.minLength = multiplyLength(c.minLength, node.min);
      result.maxLength = multiplyLength(c.maxLength, node.max);
      result.hasCapture = c.hasCapture;
      result.hasBackreference = c.hasBackreference;
      break;
    }
  }
  return cache_.emplace(&node, result).first->second;
}

bool PatternAnalysis::emptyIsLastResort(const Node& node) {
  if (!nullable(node)) return true;
  switch (node.kind) {
    case NodeKind::Group:
      return emptyIsLastResort(node.children[0]);
    // A nullable sequence has only nullable parts, and its empty match comes last only if that
    // holds for each of them.
    case NodeKind::Sequence:
      return std::all_of(node.children.begin(), node.children.end(),
                         [&](const Node& child) { return emptyIsLastResort(child); });
    case NodeKind::Alternation: {
      // The search ends inside the list, because a nullable alternation has at least one nullable
      // child. After that child, a longer match must not follow: a|b| passes, while a||b fails
      // because b is tried after the empty alternative.
      std::size_t i = 0;
      while (!nullable(node.children[i])) ++i;
      if (!emptyIsLastResort(node.children[i])) return false;
      for (++i; i < node.children.size(); ++i) {
        if (info(node.children[i]).maxLength != 0) return false;
      }
      return true;
    }
    case NodeKind::Repeat: {
      const Node& body = node.children[0];
      if (info(body).maxLength == 0) return true;
      // A lazy loop tries to stop before it tries another round, so the empty match can come
      // early. A greedy loop with minimum 0 leaves skipping the body for last; with a higher
      // minimum the order inside the body decides.
      if (!node.greedy) return false;
      return node.min == 0 || emptyIsLastResort(body);
    }
    default:
      return true;
  }
}

bool hasOptionalCapture(const Node& node, bool mandatory) {
  switch (node.kind) {
    case NodeKind::Group:
      if (node.group > 0 && !mandatory) return true;
      return hasOptionalCapture(node.children[0], mandatory);
    case NodeKind::Sequence:
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](const Node& child) { return hasOptionalCapture(child, mandatory); });
    case NodeKind::Alternation:
      // Only one alternative is taken at a time, so a capture in any of them can be passed over,
      // even when the alternation itself is always reached.
      return std::any_of(node.children.begin(), node.children.end(),
                         [&](const Node& child) { return hasOptionalCapture(child, false); });
    case NodeKind::Repeat:
      return hasOptionalCapture(node.children[0], mandatory && node.min >= 1 && node.max >= 1);
    case NodeKind::Look:
      if (node.look == LookKind::NegativeAhead || node.look == LookKind::NegativeBehind)
        return false;
      return hasOptionalCapture(node.children[0], mandatory);
    default:
      return false;
  }
}

}  // namespace quorvix::regex
