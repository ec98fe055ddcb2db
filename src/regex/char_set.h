#pragma once

// A set of code points (or, without the u flag, UTF-16 code units) kept as
// sorted, disjoint, non-adjacent closed ranges. Character classes, property
// escapes and case closures are all computed on this one representation.

#include <cstddef>
#include <vector>

namespace quorvix::regex {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr char32_t kMaxCodeUnit = 0xFFFF;

struct CharRange {
  char32_t first;
  char32_t last;  // inclusive
  friend bool operator==(const CharRange&, const CharRange&) = default;
};

class CharSet {
 public:
  CharSet() = default;
  static CharSet of(char32_t c) { return range(c, c); }
  static CharSet range(char32_t first, char32_t last);
  // From ranges in any order, overlapping or not.
  static CharSet fromRanges(std::vector<CharRange> ranges);

  void add(char32_t c) { addRange(c, c); }
  void addRange(char32_t first, char32_t last);
  void addSet(const CharSet& other);

  CharSet united(const CharSet& other) const;
  CharSet intersected(const CharSet& other) const;
  CharSet subtracted(const CharSet& other) const;
  // Everything from 0 to `max` that is not in the set.
  CharSet complemented(char32_t max) const;

  bool contains(char32_t c) const;
  bool intersects(const CharSet& other) const;
  bool empty() const { return ranges_.empty(); }
  // The one member of a set that holds exactly one, otherwise nothing.
  bool isSingle() const { return ranges_.size() == 1 && ranges_[0].first == ranges_[0].last; }
  std::size_t count() const;
  const std::vector<CharRange>& ranges() const { return ranges_; }

  friend bool operator==(const CharSet&, const CharSet&) = default;

 private:
  // Adds `other`, normalised like ranges_.
  void addSorted(const std::vector<CharRange>& other);
  std::vector<CharRange> ranges_;
};

}  // namespace quorvix::regex
