#pragma once

// ECMAScript regular expressions. Patterns are read by our own parser with
// JavaScript's syntax and meaning and run on PCRE2 (16-bit, JIT-compiled),
// under limits that keep any match attempt to about a second. Subjects are
// UTF-16; every position is a UTF-16 code unit index, as in JavaScript.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/capture_span.h"
#include "regex/regex_error.h"
#include "regex/regex_flags.h"

namespace quorvix::regex {

struct Match {
  std::size_t index = 0;  // first code unit of the match
  std::size_t end = 0;    // one past its last
  // Group i + 1 at index i; nothing for a group that took no part.
  std::vector<std::optional<CaptureSpan>> captures;
};

class Regex {
 public:
  // `pattern` is the source between the slashes; `flags` the letters after.
  static std::expected<Regex, RegexError> compile(std::u16string_view pattern,
                                                  std::string_view flags);
  // The same for UTF-8 (or WTF-8) pattern text.
  static std::expected<Regex, RegexError> compile(std::string_view pattern, std::string_view flags);

  // What RegExpBuiltinExec answers with lastIndex = `start`: the first match
  // at or after `start`, or exactly at `start` with the y flag. The g flag
  // plays no part here; callers that want JavaScript's reset of lastIndex
  // for non-global expressions pass 0.
  std::expected<std::optional<Match>, MatchError> exec(std::u16string_view subject,
                                                       std::size_t start) const;

  const RegexFlags& flags() const;
  int groupCount() const;
  // Index i holds the name of group i + 1, empty when it has none.
  const std::vector<std::string>& groupNames() const;
  bool hasNamedGroups() const;
  // The PCRE2 pattern the expression was translated into.
  const std::u16string& translatedPattern() const;

  struct Compiled;

 private:
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  friend class Matcher;
  std::shared_ptr<const Compiled> compiled_;
};

// Repeated matching of one expression against one subject, reusing the
// buffers PCRE2 needs. `next` walks the matches as global matching does
// (String.prototype.matchAll, or replace with the g flag): each search
// resumes where the last match ended, one character further after an empty
// match (a code point with u or v), and with y only an unbroken run of
// matches from the start counts.
class Matcher {
 public:
  Matcher(const Regex& regex, std::u16string_view subject);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  std::expected<std::optional<Match>, MatchError> exec(std::size_t start);
  std::expected<std::optional<Match>, MatchError> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Every match of the global iteration (as if g were among the flags).
std::expected<std::vector<Match>, MatchError> matchAll(const Regex& regex,
                                                       std::u16string_view subject);
std::expected<bool, MatchError> test(const Regex& regex, std::u16string_view subject);

// The position after `index` as AdvanceStringIndex computes it.
std::size_t advanceIndex(std::u16string_view subject, std::size_t index, bool unicode);

}  // namespace quorvix::regex
