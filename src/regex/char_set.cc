#include "regex/char_set.h"

#include <algorithm>

namespace quorvix::regex {

namespace {

// Sorts and merges overlapping or touching ranges in place.
void normalize(std::vector<CharRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const CharRange& a, const CharRange& b) { return a.first < b.first; });
  std::size_t out = 0;
  for (const CharRange& r : ranges) {
    if (out > 0 && r.first <= ranges[out - 1].last + 1) {
      ranges[out - 1].last = std::max(ranges[out - 1].last, r.last);
    } else {
      ranges[out++] = r;
    }
  }
  ranges.resize(out);
}

}  // namespace

CharSet CharSet::range(char32_t first, char32_t last) {
  CharSet set;
  set.addRange(first, last);
  return set;
}

CharSet CharSet::fromRanges(std::vector<CharRange> ranges) {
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
  ranges_.push_back({first, last});
  normalize(ranges_);
}

void CharSet::addSet(const CharSet& other) {
  if (other.empty()) return;
  ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  normalize(ranges_);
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
  return intersected(other.complemented(kMaxCodePoint));
}

bool CharSet::contains(char32_t c) const {
  const auto it =
      std::upper_bound(ranges_.begin(), ranges_.end(), c,
                       [](char32_t value, const CharRange& r) { return value < r.first; });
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
