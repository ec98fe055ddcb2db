#pragma once

// Case-insensitive matching as ECMA-262 defines it: two characters match
// when their Canonicalize values are equal. Without the u or v flag that is
// the simple upper-case mapping of UTF-16 code units (a mapping to several
// units, or from a non-ASCII unit to ASCII, leaves the unit alone); with
// either flag it is simple case folding of code points.

#include "regex/char_set.h"

namespace quorvix::regex {

char32_t canonicalize(char32_t c, bool unicode);

// Every character whose canonical form equals that of some member: the set a
// class matches under the i flag.
CharSet closeOverCase(const CharSet& set, bool unicode);

// The characters outside `set` whose canonical form lies inside it (the extra
// word characters of \w and \b under the i and u flags).
CharSet canonicalPreimage(const CharSet& set, bool unicode);

}  // namespace quorvix::regex
