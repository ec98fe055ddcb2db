#pragma once

// Replacement templates as String.prototype.replace reads them (ECMA-262
// GetSubstitution): $$, $&, $`, $', $1 to $99 and $<name>. "$10" is group 10
// when there are ten groups and otherwise group 1 followed by "0"; a
// reference to a group that does not exist stays as written.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"

namespace quorvix::regex {

class ReplacementTemplate {
 public:
  ReplacementTemplate(std::u16string_view text, const Regex& regex);

  // Appends the replacement for `match` in `subject` to `out`.
  void expand(std::u16string_view subject, const Match& match, std::u16string& out) const;

 private:
  enum class PieceKind { Text, Group, Whole, Before, After };
  struct Piece {
    PieceKind kind;
    std::u16string text;  // Text
    int group = 0;        // Group: 1-based; 0 for a name that no group has
  };
  std::vector<Piece> pieces_;
};

// String.prototype.replace with a regular expression: every match when the
// expression has the g flag, otherwise the first.
std::expected<std::u16string, MatchError> replace(const Regex& regex, std::u16string_view subject,
                                                  std::u16string_view replacement);

// The same, appending the result to `out`: a caller that runs many passes
// over a large text can keep reusing two buffers, which is much cheaper
// than fresh memory for every pass.
std::expected<void, MatchError> replaceInto(const Regex& regex, std::u16string_view subject,
                                            const ReplacementTemplate& replacement,
                                            std::u16string& out);

}  // namespace quorvix::regex
