/*
 * Keeps a set of characters as inclusive ranges in ascending order, with a gap of at least one
 * character between neighbours. Additions restore that form by appending past the end or by
 * merging, and fromRanges by sorting. The queries depend on it: contains bisects the ranges, while
 * intersected and complemented pass over them once and give results in the same form.
 */
#include "regex/char_set.h"

#include <algorithm>
#include <iterator>

namespace quorvix::regex {

namespace {

// Merges overlapping or touching ranges, already in order of their first
// characters, in place.
void coalesce(std::vector<CharRange>& ranges) {
  std::size_t out = 0;
  for (const CharRange& r : ranges) {
    // The + 1 joins ranges that merely touch: 1-3 and 4-6 become 1-6. The max keeps the longer end
    // when one range lies inside another, as 3-5 in 1-9.
    if (out > 0 && r.first <= ranges[out - 1].last + 1) {
      ranges[out - 1].last = std::max(ranges[out - 1].last, r.last);
    } else {
      // `out` never passes the range being read, so nothing unread is overwritten.
      ranges[out++] = r;
    }
  }
  ranges.resize(out);
}

bool startsBefore(const CharRange& a, const CharRange& b) {
  return a.first < b.first;
}

// Sorts and merges overlapping or touching ranges in place.
void normalize(std::vector<CharRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), startsBefore);
  coalesce(ranges);
}

}  // namespace

CharSet CharSet::range(char32_t first, char32_t last) {
  CharSet set;
  set.addRange(first, last);
  return set;
}

CharSet CharSet::fromRanges(std::vector<CharRange> ranges) {
  // Reversed ranges hold nothing and must go before merging, which takes first <= last for
  // granted.
  std::erase_if(ranges, [](const CharRange& r) { return r.first > r.last; });
  normalize(ranges);
  CharSet set;
  set.ranges_ = std::move(ranges);
  return set;
}

void CharSet::addRange(char32_t first, char32_t last) {
  if (first > last) return;
  // Appending past the end is the common case while a class is read.
  if (ranges_.empty() || first > ranges_.back().last + 1) {
    ranges_.push_back({first, last});
    return;
  }
  addSorted({CharRange{first, last}});
}

void CharSet::addSet(const CharSet& other) {
  if (other.empty()) return;
  if (ranges_.empty() || other.ranges_.front().first > ranges_.back().last + 1) {
    ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
    return;
  }
  addSorted(other.ranges_);
}

// Both lists are in order, so one merge keeps a class read item by item
// linear in its size each time, where sorting again made large classes
// cost seconds.
void CharSet::addSorted(const std::vector<CharRange>& other) {
  std::vector<CharRange> merged;
  merged.reserve(ranges_.size() + other.size());
  std::merge(ranges_.begin(), ranges_.end(), other.begin(), other.end(), std::back_inserter(merged),
             startsBefore);
  coalesce(merged);
  ranges_ = std::move(merged);
}

CharSet CharSet::united(const CharSet& other) const {
  CharSet result = *this;
  result.addSet(other);
  return result;
}

CharSet CharSet::intersected(const CharSet& other) const {
  CharSet result;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const CharRange& a = ranges_[i];
    const CharRange& b = other.ranges_[j];
    const char32_t first = std::max(a.first, b.first);
    const char32_t last = std::min(a.last, b.last);
    if (first <= last) result.ranges_.push_back({first, last});
    // The range that ends first cannot meet any later one, so it is left behind. 1-5, 8-9 against
    // 4-8 gives 4-5, then 8-8.
    if (a.last < b.last) {
      ++i;
    } else {
      ++j;
    }
  }
  return result;
}

CharSet CharSet::complemented(char32_t max) const {
  CharSet result;
  // `next` is the lowest character not yet dealt with. For 3-5 and a max of 9, the loop adds 0-2
  // and sets it to 6, and the tail adds 6-9.
  char32_t next = 0;
  for (const CharRange& r : ranges_) {
    if (r.first > max) break;
    if (r.first > next) result.ranges_.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next <= max) result.ranges_.push_back({next, max});
  return result;
}

CharSet CharSet::subtracted(const CharSet& other) const {
  // Characters above kMaxCodePoint are absent from the complement and so from the result.
  return intersected(other.complemented(kMaxCodePoint));
}

bool CharSet::contains(char32_t c) const {
  const auto it =
      std::upper_bound(ranges_.begin(), ranges_.end(), c,
                       [](char32_t value, const CharRange& r) { return value < r.first; });
  // The search finds the first range that starts after `c`, so only the one before it can hold
  // `c`; there is none when the search stops at the beginning.
  return it != ranges_.begin() && std::prev(it)->last >= c;
}

bool CharSet::intersects(const CharSet& other) const {
  return !intersected(other).empty();
}

std::size_t CharSet::count() const {
  std::size_t total = 0;
  for (const CharRange& r : ranges_) total += r.last - r.first + 1;
  return total;
}

}  // namespace quorvix::regex
