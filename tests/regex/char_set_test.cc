/*
 * Checks that a set of code points stays in one normal form, with sorted ranges that neither
 * overlap nor touch, however it was built. Tables give exact ranges for construction and
 * complement, and a randomised test compares step-by-step additions with building the set at once.
 * Comparing range lists directly works because equal sets have equal lists in that form.
 */
#include "regex/char_set.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace quorvix::regex {

// Internal linkage: found by argument-dependent lookup, private to this file.
static void PrintTo(const CharSet& set, std::ostream* os) {
  *os << '[';
  for (const CharRange& r : set.ranges()) {
    *os << std::hex << ' ' << static_cast<unsigned>(r.first) << '-'
        << static_cast<unsigned>(r.last);
  }
  *os << " ]";
}
// Lets GoogleTest print the elements when two lists of ranges differ, as the checks on ranges()
// compare vectors and not sets.
static void PrintTo(const CharRange& r, std::ostream* os) {
  *os << std::hex << static_cast<unsigned>(r.first) << '-' << static_cast<unsigned>(r.last);
}

namespace {

CharSet set(std::vector<CharRange> ranges) {
  return CharSet::fromRanges(std::move(ranges));
}

TEST(CharSetTest, FromRangesSortsAndMerges) {
  struct Case {
    std::vector<CharRange> input;
    std::vector<CharRange> ranges;
  };
  const Case kCases[] = {
      {{}, {}},
      {{{'c', 'd'}, {'a', 'a'}}, {{'a', 'a'}, {'c', 'd'}}},
      // Touching ranges join; overlapping ones too.
      {{{'a', 'b'}, {'c', 'd'}}, {{'a', 'd'}}},
      {{{'a', 'm'}, {'c', 'z'}, {'b', 'b'}}, {{'a', 'z'}}},
      // A reversed range is empty.
      {{{'z', 'a'}, {'q', 'q'}}, {{'q', 'q'}}},
      {{{0, 0}, {0x10FFFF, 0x10FFFF}}, {{0, 0}, {0x10FFFF, 0x10FFFF}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(set(c.input).ranges(), c.ranges);
  }
}

TEST(CharSetTest, AddKeepsTheSetNormal) {
  CharSet s;
  // The order matters: before the last addition the set is a to c, e and z, and "d" then closes
  // the gap to give a to e.
  for (const char32_t c : {U'e', U'a', U'b', U'c', U'z', U'd'}) s.add(c);
  EXPECT_EQ(s.ranges(), (std::vector<CharRange>{{'a', 'e'}, {'z', 'z'}}));
  // The range touches "e" on one side and "z" on the other, so three ranges become one.
  s.addRange('f', 'y');
  EXPECT_EQ(s.ranges(), (std::vector<CharRange>{{'a', 'z'}}));
}

// Ranges added one by one, or in sets, in any order, give what sorting them
// all at once gives.
TEST(CharSetTest, AddingInAnyOrderMatchesSortingAtOnce) {
  // A fixed seed makes the engine give the same numbers on each run, so a failing round can be
  // repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<CharRange> all;
    CharSet added;
    // From 0 to 39 pieces, so the empty set is covered too.
    const int pieces = static_cast<int>(random() % 40);
    for (int i = 0; i < pieces; ++i) {
      const auto first = static_cast<char32_t>(random() % 300);
      // Every third range may reach 39 past its start, the others at most 2. With starts below
      // 300, overlapping, touching and separate ranges all have a good chance to occur.
      const auto last = static_cast<char32_t>(first + random() % (i % 3 == 0 ? 40 : 3));
      if (i % 4 == 0) {
        // The second range leaves a gap of four code points: 10 to 12 is paired with 17 to 21.
        // Another piece may later fill that gap.
        const CharSet piece = set({{first, last}, {last + 5, last + 9}});
        all.insert(all.end(), piece.ranges().begin(), piece.ranges().end());
        added.addSet(piece);
      } else {
        all.push_back({first, last});
        added.addRange(first, last);
      }
    }
    EXPECT_EQ(added, set(all));
  }
}

TEST(CharSetTest, SetOperations) {
  const CharSet letters = set({{'a', 'z'}});
  const CharSet vowels = set({{'a', 'a'}, {'e', 'e'}, {'i', 'i'}, {'o', 'o'}, {'u', 'u'}});
  const CharSet digitsAndA = set({{'0', '9'}, {'a', 'a'}});
  EXPECT_EQ(letters.intersected(vowels), vowels);
  EXPECT_EQ(letters.intersected(digitsAndA), CharSet::of('a'));
  EXPECT_EQ(letters.united(digitsAndA), set({{'0', '9'}, {'a', 'z'}}));
  // 26 letters less 5 vowels.
  EXPECT_EQ(letters.subtracted(vowels).count(), 21u);
  EXPECT_FALSE(letters.subtracted(vowels).contains('e'));
  EXPECT_TRUE(letters.subtracted(vowels).contains('f'));
  EXPECT_TRUE(vowels.intersects(digitsAndA));
  // "a" is the one member the two sets share, so removing it leaves them disjoint.
  EXPECT_FALSE(vowels.subtracted(CharSet::of('a')).intersects(digitsAndA));
}

TEST(CharSetTest, ComplementWithinAMaximum) {
  struct Case {
    std::vector<CharRange> input;
    char32_t max;
    std::vector<CharRange> complement;
  };
  // Members above the maximum have no effect: the case with 0x10000 to 0x10FFFF still ends at
  // 0xFFFF. A set that fills the whole span gives the empty complement.
  const Case kCases[] = {
      {{}, 0xFFFF, {{0, 0xFFFF}}},
      {{{0, 0xFFFF}}, 0xFFFF, {}},
      {{{'a', 'a'}}, 0xFFFF, {{0, 'a' - 1}, {'a' + 1, 0xFFFF}}},
      {{{0, 9}, {0x10000, 0x10FFFF}}, 0xFFFF, {{10, 0xFFFF}}},
      {{{0x10FFFF, 0x10FFFF}}, 0x10FFFF, {{0, 0x10FFFE}}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(set(c.input).complemented(c.max).ranges(), c.complement);
  }
}

TEST(CharSetTest, MembershipAndSize) {
  const CharSet s = set({{'a', 'c'}, {'x', 'x'}, {0x1F600, 0x1F64F}});
  for (const char32_t c : {U'a', U'b', U'c', U'x', U'\U0001F600', U'\U0001F64F'}) {
    EXPECT_TRUE(s.contains(c)) << static_cast<unsigned>(c);
  }
  // The nearest neighbours outside each range, where a search that is off by one would fail.
  for (const char32_t c : {U'`', U'd', U'w', U'y', U'\U0001F5FF', U'\U0001F650'}) {
    EXPECT_FALSE(s.contains(c)) << static_cast<unsigned>(c);
  }
  // Three for a to c and one for x, then 0x1F64F - 0x1F600 + 1 = 0x50 for the last range.
  EXPECT_EQ(s.count(), 4u + 0x50);
  EXPECT_TRUE(CharSet::of('q').isSingle());
  EXPECT_FALSE(s.isSingle());
  EXPECT_TRUE(CharSet().empty());
}

}  // namespace
}  // namespace quorvix::regex
