/*
 * Checks case folding for regular expressions in two ways: against small tables of known mappings,
 * and against node over whole ranges of characters. The comparison builds one input line for each
 * cased character, sends all lines to node together and compares the members node accepts with
 * those closeOverCase() gives. The flag for Unicode mode runs through all of it, as the two modes
 * fold by different rules.
 */
#include "regex/case_folding.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/node_oracle.h"
#include "text/utf16.h"

namespace quorvix::regex {

// Internal linkage: found by argument-dependent lookup, private to this file.
static void PrintTo(const CharSet& set, std::ostream* os) {
  *os << '[';
  // Bounds are in hexadecimal, so a set of "a" and "c" to "d" prints as [ 61-61 63-64 ].
  for (const CharRange& r : set.ranges()) {
    *os << std::hex << ' ' << static_cast<unsigned>(r.first) << '-'
        << static_cast<unsigned>(r.last);
  }
  *os << " ]";
}

namespace {

TEST(CaseFoldingTest, Canonicalize) {
  struct Case {
    char32_t c;
    bool unicode;
    char32_t canonical;
  };
  const Case kCases[] = {
      {'a', false, 'A'},
      {'A', false, 'A'},
      {'a', true, 'a'},
      {'A', true, 'a'},
      {0xE9, false, 0xC9},
      {0xC9, true, 0xE9},
      // Without u: no mapping from beyond ASCII into it, none to several units.
      {0x17F, false, 0x17F},
      {0x131, false, 0x131},
      {0xDF, false, 0xDF},
      {0x1F80, false, 0x1F80},
      {0x212A, false, 0x212A},
      // With u: simple case folding.
      {0x17F, true, 's'},
      {0x212A, true, 'k'},
      {0xDF, true, 0xDF},
      {0x1E9E, true, 0xDF},
      {0x3C2, false, 0x3A3},
      {0x3C2, true, 0x3C3},
      {0x10400, true, 0x10428},
      {0x10400, false, 0x10400},
      {0xD800, false, 0xD800},
  };
  for (const auto& c : kCases) {
    // The trace names the character in decimal, so 0x17F appears as 383.
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(canonicalize(c.c, c.unicode), c.canonical);
  }
}

TEST(CaseFoldingTest, CloseOverCase) {
  EXPECT_EQ(closeOverCase(CharSet::of('k'), false), CharSet::fromRanges({{'K', 'K'}, {'k', 'k'}}));
  // U+212A, the Kelvin sign, folds to "k" in Unicode mode alone, so the class gains a third member
  // here.
  EXPECT_EQ(closeOverCase(CharSet::of('k'), true),
            CharSet::fromRanges({{'K', 'K'}, {'k', 'k'}, {0x212A, 0x212A}}));
  EXPECT_EQ(closeOverCase(CharSet::of(0x3C3), false),
            CharSet::fromRanges({{0x3A3, 0x3A3}, {0x3C2, 0x3C3}}));
  EXPECT_EQ(closeOverCase(CharSet::of('1'), true), CharSet::of('1'));
  // The result leaves out characters that are already in the argument: "A" folds to "a" but is not
  // listed here, while the next case, whose argument lacks the capitals, lists them.
  EXPECT_EQ(canonicalPreimage(CharSet::fromRanges({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}),
                              true),
            CharSet::fromRanges({{0x17F, 0x17F}, {0x212A, 0x212A}}));
  EXPECT_EQ(canonicalPreimage(CharSet::fromRanges({{'a', 'z'}}), true),
            CharSet::fromRanges({{'A', 'Z'}, {0x17F, 0x17F}, {0x212A, 0x212A}}));
  EXPECT_EQ(canonicalPreimage(CharSet::fromRanges({{'A', 'Z'}}), false),
            CharSet::fromRanges({{'a', 'z'}}));
}

// Characters assigned in ICU's Unicode version and not surrogates: the others
// may fold differently in node, whose ICU is newer.
bool comparable(char32_t c) {
  // A lone surrogate has no valid UTF-8 form, and the inputs are handed over as UTF-8.
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED;
}

// The UTF-16 form of a code point. For 0x10400 the offset is 0x400, whose upper bits give 0xD801
// and whose lower ten give 0xDC00.
std::u16string units(char32_t c) {
  std::u16string out;
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
  return out;
}

// For every cased character, node answers which members of a candidate list
// (the class computed here and the character's upper, lower and title case
// forms) a case-insensitive class of that character matches.
void compareClassesWithNode(bool unicode, char32_t last) {
  std::vector<std::string> inputs;
  std::vector<std::vector<char32_t>> expectedMembers;
  for (char32_t c = 0; c <= last; ++c) {
    if (!comparable(c)) continue;
    const CharSet closed = closeOverCase(CharSet::of(c), unicode);
    std::vector<char32_t> candidates;
    for (const CharRange& r : closed.ranges()) {
      for (char32_t m = r.first; m <= r.last; ++m) candidates.push_back(m);
    }
    for (const UChar32 other :
         {u_toupper(c), u_tolower(c), u_totitle(c), u_foldCase(c, U_FOLD_CASE_DEFAULT)}) {
      const auto o = static_cast<char32_t>(other);
      // Forms outside the class are sent too, since node must refuse them; without them a class
      // that is too small would go unnoticed. For 0x17F without u, the class is that character
      // alone, and "S" and "s" are added as ones to refuse.
      if (!closed.contains(o)) candidates.push_back(o);
    }
    // Just the character itself is left, so it has no case forms to ask about.
    if (candidates.size() == 1) continue;
    std::vector<char32_t> usable;
    // The script takes the first character as the class and tests the rest against it, so the
    // character must come before its candidates.
    std::u16string line = units(c);
    for (const char32_t m : candidates) {
      // Left out of the question and of the expected answer alike, so that the two stay
      // comparable.
      if (!comparable(m)) continue;
      usable.push_back(m);
      line += units(m);
    }
    inputs.push_back(text::fromUtf16(line));
    std::vector<char32_t> members;
    for (const char32_t m : usable) {
      if (closed.contains(m)) members.push_back(m);
    }
    expectedMembers.push_back(members);
  }
  const std::string flags = unicode ? "iu" : "i";
  // Spreading the string splits it by code points, so a surrogate pair counts as one character.
  // The filter keeps the order of the candidates, which is also the order of the expected members,
  // so plain string comparison is enough.
  const auto answers = testing::runNodeOnStrings(
      "(() => { const cs = [...s]; const re = new RegExp('^[' + cs[0].replace(/[\\\\\\]^-]/, "
      "'\\\\$&') + ']$', '" +
          flags +
          "'); return cs.slice(1).filter(m => re.test(m)).join(''); "
          "})()",
      inputs);
  ASSERT_EQ(answers.size(), inputs.size());
  int differences = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::u16string expected;
    for (const char32_t m : expectedMembers[i]) expected += units(m);
    // The count goes up for each mismatch, but just the first 20 are printed; the check after the
    // loop reports the total.
    if (text::toUtf16(answers[i]) != expected && ++differences <= 20) {
      ADD_FAILURE() << "class of " << inputs[i].substr(0, inputs[i].find_first_of("", 1))
                    << ": node " << answers[i] << " ours " << text::fromUtf16(expected);
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(CaseFoldingTest, CodeUnitClassesAgreeWithNode) {
  // Without u a pattern works on single UTF-16 code units, so 0xFFFF is the last value to try.
  compareClassesWithNode(false, 0xFFFF);
}

TEST(CaseFoldingTest, CodePointClassesAgreeWithNode) {
  compareClassesWithNode(true, 0x1FFFF);
}

}  // namespace
}  // namespace quorvix::regex
