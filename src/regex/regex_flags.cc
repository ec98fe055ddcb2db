/*
 * Turns flag letters into the booleans of RegexFlags and back. Parsing stops at the first unknown
 * or repeated letter; letters() writes in a fixed order whatever the input order was, so "yg"
 * parsed and written again gives "gy".
 */
#include "regex/regex_flags.h"

#include <fmt/format.h>

namespace quorvix::regex {

std::string RegexFlags::letters() const {
  std::string out;
  if (hasIndices) out += 'd';
  if (global) out += 'g';
  if (ignoreCase) out += 'i';
  if (multiline) out += 'm';
  if (dotAll) out += 's';
  if (unicode) out += 'u';
  if (unicodeSets) out += 'v';
  if (sticky) out += 'y';
  return out;
}

std::expected<RegexFlags, RegexError> parseRegexFlags(std::string_view letters) {
  RegexFlags flags;
  for (const char c : letters) {
    // Non-null once the switch is left, because the default case returns.
    bool* flag = nullptr;
    switch (c) {
      case 'd':
        flag = &flags.hasIndices;
        break;
      case 'g':
        flag = &flags.global;
        break;
      case 'i':
        flag = &flags.ignoreCase;
        break;
      case 'm':
        flag = &flags.multiline;
        break;
      case 's':
        flag = &flags.dotAll;
        break;
      case 'u':
        flag = &flags.unicode;
        break;
      case 'v':
        flag = &flags.unicodeSets;
        break;
      case 'y':
        flag = &flags.sticky;
        break;
      default: {
        // The casts matter where char is signed: a byte of 0x80 or above would otherwise compare
        // as negative. Such a byte is kept out of the message, which it would make ill-formed
        // UTF-8.
        const auto printable =
            static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
        return std::unexpected(RegexError{printable ? fmt::format("unknown flag '{}'", c)
                                                    : std::string("unknown flag character")});
      }
    }
    if (*flag) return std::unexpected(RegexError{fmt::format("the flag '{}' is given twice", c)});
    *flag = true;
  }
  if (flags.unicode && flags.unicodeSets) {
    return std::unexpected(RegexError{"the flags u and v cannot be used together"});
  }
  return flags;
}

}  // namespace quorvix::regex
