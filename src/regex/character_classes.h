#pragma once

// The predefined sets of ECMA-262: \d, \s, \w, the line terminators and ".".

#include "regex/char_set.h"
#include "regex/regex_flags.h"

namespace quorvix::regex {

// The largest character of the mode: a code point with u or v, a code unit
// without.
char32_t maxCharacter(const RegexFlags& flags);

CharSet digitSet();
// White space and line terminators (ECMA-262 WhiteSpace and LineTerminator).
CharSet spaceSet();
// LF, CR, U+2028 and U+2029.
CharSet lineTerminatorSet();
// A-Z, a-z, 0-9 and _, plus under i with u or v the characters that fold
// into them (U+017F and U+212A).
CharSet wordSet(const RegexFlags& flags);
CharSet dotSet(const RegexFlags& flags);

}  // namespace quorvix::regex
