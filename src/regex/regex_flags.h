#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "regex/regex_error.h"

namespace quorvix::regex {

// The flag letters d, g, i, m, s, u, v and y, each at most once; u and v
// exclude each other.
struct RegexFlags {
  bool hasIndices = false;   // d
  bool global = false;       // g
  bool ignoreCase = false;   // i
  bool multiline = false;    // m
  bool dotAll = false;       // s
  bool unicode = false;      // u
  bool unicodeSets = false;  // v
  bool sticky = false;       // y

  // Code points rather than code units, and the strict syntax.
  bool unicodeMode() const { return unicode || unicodeSets; }
  // The letters in the canonical order of RegExp.prototype.flags.
  std::string letters() const;
};

std::expected<RegexFlags, RegexError> parseRegexFlags(std::string_view letters);

}  // namespace quorvix::regex
