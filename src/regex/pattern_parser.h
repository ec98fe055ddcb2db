#pragma once

// Reads a JavaScript pattern as ECMA-262 defines it: the strict grammar with
// the u or v flag, and without them the grammar of Annex B (legacy octal
// escapes, identity escapes, literal braces and brackets, quantified
// lookaheads). The result is a tree whose character sets are final.

#include <expected>
#include <string_view>

#include "regex/pattern_tree.h"
#include "regex/regex_error.h"
#include "regex/regex_flags.h"

namespace quorvix::regex {

std::expected<ParsedPattern, RegexError> parsePattern(std::u16string_view pattern,
                                                      const RegexFlags& flags);

}  // namespace quorvix::regex
