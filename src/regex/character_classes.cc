/*
 * Builds the predefined sets as CharSet values, either from fixed ranges or by set arithmetic on
 * them. The flags matter only for the word set, the dot and maxCharacter(), whose result is the
 * upper end from which the dot's set is cut.
 */
#include "regex/character_classes.h"

#include "regex/case_folding.h"

namespace quorvix::regex {

char32_t maxCharacter(const RegexFlags& flags) {
  return flags.unicodeMode() ? kMaxCodePoint : kMaxCodeUnit;
}

CharSet digitSet() {
  return CharSet::range('0', '9');
}

CharSet spaceSet() {
  return CharSet::fromRanges({{0x09, 0x0D},
                              {0x20, 0x20},
                              {0xA0, 0xA0},
                              {0x1680, 0x1680},
                              {0x2000, 0x200A},
                              {0x2028, 0x2029},
                              {0x202F, 0x202F},
                              {0x205F, 0x205F},
                              {0x3000, 0x3000},
                              {0xFEFF, 0xFEFF}});
}

CharSet lineTerminatorSet() {
  return CharSet::fromRanges({{0x0A, 0x0A}, {0x0D, 0x0D}, {0x2028, 0x2029}});
}

CharSet wordSet(const RegexFlags& flags) {
  CharSet basic = CharSet::fromRanges({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
  // Only i together with u or v widens the set. Because the extra characters are merged in here, a
  // complement taken of the result, as for \W, leaves them out as well.
  if (flags.ignoreCase && flags.unicodeMode()) basic.addSet(canonicalPreimage(basic, true));
  return basic;
}

CharSet dotSet(const RegexFlags& flags) {
  const CharSet all = CharSet::range(0, maxCharacter(flags));
  return flags.dotAll ? all : all.subtracted(lineTerminatorSet());
}

}  // namespace quorvix::regex
