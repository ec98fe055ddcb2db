#pragma once

#include <string>

namespace quorvix::regex {

// Why a pattern or its flags could not be compiled, in words a user can act
// on ("a quantifier has nothing to repeat").
struct RegexError {
  std::string message;
};

enum class MatchErrorKind {
  TooMuchBacktracking,  // the match, heap or stack limit was reached
  IllFormedSubject,     // u or v flag and a lone surrogate in the text
  Internal,             // anything else PCRE2 reports
};

struct MatchError {
  MatchErrorKind kind;
  std::string message;
};

}  // namespace quorvix::regex
