/*
 * Turns the body of a lookbehind into a flat list of alternatives, each a list of pieces to match
 * in order. spellOut() first trims the left edge, then expand() walks the tree: alternations
 * append their lists, while sequences and repetitions multiply them through product(). Size limits
 * are checked as the lists grow, and the first failure is stored in error_ and ends the walk.
 * Pieces are plain pointers, so trimmed or newly made nodes are stored in arena_ for the life of
 * the object.
 */
#include "regex/lookbehind_expansion.h"

#include <string_view>

#include "regex/case_folding.h"

namespace quorvix::regex {

namespace {

// Beyond this many alternatives, or this many pieces in all of them, a
// lookbehind is refused: spelled out larger, it could not compile and would
// only cost time finding that out.
constexpr std::size_t kMaxAlternatives = 1024;
constexpr std::size_t kMaxPieces = 16 * 1024;
constexpr std::string_view kTooManyLengths = "a lookbehind has too many possible lengths";
constexpr std::string_view kTooLarge = "a lookbehind is too large to match";

std::size_t pieceCount(const std::vector<PieceList>& alternatives) {
  std::size_t count = 0;
  for (const PieceList& alternative : alternatives) count += alternative.size();
  return count;
}

// Repetitions at the left edge of a lookbehind without captures only move
// the point where it starts: Y{m,n}Z matches before a position exactly when
// Y{m}Z does (drop the leftmost iterations). So the edge keeps its minimum.
Node trimLeftEdge(const Node& node) {
  switch (node.kind) {
    case NodeKind::Repeat: {
      // With a minimum of 0 nothing of the repetition is required at the edge, so it vanishes,
      // whatever its body or maximum. For a{2,5} the result is a{2}, and an unbounded a{2,}
      // becomes bounded in the same way.
      if (node.min == 0) return Node{};
      Node fixed = node;
      fixed.max = fixed.min;
      return fixed;
    }
    case NodeKind::Group:
      return trimLeftEdge(node.children[0]);
    case NodeKind::Alternation: {
      Node result = node;
      for (Node& alternative : result.children) alternative = trimLeftEdge(alternative);
      return result;
    }
    case NodeKind::Sequence: {
      Node result = node;
      auto& children = result.children;
      // Removing an optional first child makes the next one the new left edge, so the loop goes
      // on: in a*b?c{1,3}d both a* and b? go and c{1,3} becomes c{1}. The first child that has to
      // match stops it, since whatever follows is no longer at the edge.
      while (!children.empty()) {
        if (children[0].kind == NodeKind::Repeat && children[0].min == 0) {
          children.erase(children.begin());
          continue;
        }
        children[0] = trimLeftEdge(children[0]);
        break;
      }
      if (children.empty()) return Node{};
      return result;
    }
    default:
      return node;
  }
}

}  // namespace

std::expected<std::vector<PieceList>, RegexError> LookbehindExpansion::spellOut(const Node& body) {
  error_.reset();
  std::vector<PieceList> alternatives;
  // The trimmed tree is a temporary copy and the pieces will point at its nodes, so it must be
  // kept before it is expanded. Reading error_ is valid here because each path on which expand()
  // returns false has gone through fail().
  if (!expand(*keep(trimLeftEdge(body)), alternatives)) return std::unexpected(RegexError{*error_});
  return alternatives;
}

// A deque does not move its elements when it grows at the end, so addresses handed out earlier
// stay valid. A vector would leave the pieces dangling.
const Node* LookbehindExpansion::keep(Node node) {
  arena_.push_back(std::move(node));
  return &arena_.back();
}

bool LookbehindExpansion::expand(const Node& node, std::vector<PieceList>& out) {
  out.clear();
  switch (node.kind) {
    case NodeKind::Group:
      return expand(node.children[0], out);
    case NodeKind::Alternation:
      for (const Node& child : node.children) {
        std::vector<PieceList> part;
        if (!expand(child, part)) return false;
        out.insert(out.end(), part.begin(), part.end());
        if (!withinLimits(out)) return false;
      }
      return true;
    case NodeKind::Sequence: {
      // One empty alternative is the neutral start for product(). With no alternative at all, each
      // product would stay empty.
      out.push_back({});
      for (const Node& child : node.children) {
        std::vector<PieceList> part;
        if (!expand(child, part)) return false;
        if (!product(out, part)) return false;
      }
      return true;
    }
    case NodeKind::Repeat: {
      if (node.max == kUnbounded) {
        return fail("a lookbehind must match text of bounded length");
      }
      std::vector<PieceList> body;
      if (!expand(node.children[0], body)) return false;
      // power holds the body repeated count times, starting with the single empty repetition. For
      // x{1,3} the passes add x, xx and xxx to out; with a minimum of 0 the empty alternative is
      // added too.
      std::vector<PieceList> power{{}};
      for (std::uint32_t count = 0; count <= node.max; ++count) {
        if (count >= node.min) {
          out.insert(out.end(), power.begin(), power.end());
          if (!withinLimits(out)) return false;
        }
        if (count < node.max && !product(power, body)) return false;
      }
      return true;
    }
    case NodeKind::Class: {
      if (node.set->strings.empty()) {
        out.push_back({&node});
        return true;
      }
      for (const auto& s : node.set->strings) {
        std::vector<const Node*> pieces;
        for (const char32_t c : s) {
          Node piece;
          // Each character of a string becomes a piece of its own. Under i the piece is a class of
          // all its case variants, because a plain literal would match only the one spelling.
          if (ignoreCase_) {
            piece.kind = NodeKind::Class;
            piece.set = std::make_shared<const ClassSet>(
                ClassSet{closeOverCase(CharSet::of(c), unicode_), {}});
          } else {
            piece.kind = NodeKind::Literal;
            piece.literal = c;
          }
          pieces.push_back(keep(std::move(piece)));
        }
        out.push_back(std::move(pieces));
      }
      // The single characters of the class form one more alternative of length one, without the
      // strings, which have already been listed.
      if (!node.set->chars.empty()) {
        Node chars;
        chars.kind = NodeKind::Class;
        chars.set = std::make_shared<const ClassSet>(ClassSet{node.set->chars, {}});
        out.push_back({keep(std::move(chars))});
      }
      return true;
    }
    default:
      out.push_back({&node});
      return true;
  }
}

bool LookbehindExpansion::product(std::vector<PieceList>& left,
                                  const std::vector<PieceList>& right) {
  // Both sizes are computed before anything is built, so an oversized product costs no memory. Two
  // alternatives with 3 pieces in all, times three with 3 pieces, give 6 alternatives and 2*3 +
  // 3*3 = 15 pieces.
  if (left.size() * right.size() > kMaxAlternatives) return fail(std::string(kTooManyLengths));
  if (left.size() * pieceCount(right) + right.size() * pieceCount(left) > kMaxPieces) {
    return fail(std::string(kTooLarge));
  }
  std::vector<PieceList> result;
  for (const auto& a : left) {
    for (const auto& b : right) {
      auto joined = a;
      joined.insert(joined.end(), b.begin(), b.end());
      result.push_back(std::move(joined));
    }
  }
  left = std::move(result);
  return true;
}

bool LookbehindExpansion::withinLimits(const std::vector<PieceList>& alternatives) {
  if (alternatives.size() > kMaxAlternatives) return fail(std::string(kTooManyLengths));
  if (pieceCount(alternatives) > kMaxPieces) return fail(std::string(kTooLarge));
  return true;
}

bool LookbehindExpansion::fail(std::string message) {
  if (!error_) error_ = std::move(message);
  return false;
}

}  // namespace quorvix::regex
