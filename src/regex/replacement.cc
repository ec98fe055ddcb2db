/*
 * Splits a replacement template into pieces once, then writes those pieces out for each match.
 * Parsing needs the expression because its group count and names decide what a reference means;
 * expansion indexes the captures without a range check, so a template belongs with matches of the
 * expression it was built from. Replacing copies the text between matches, the expansions, and
 * finally the tail of the subject.
 */
#include "regex/replacement.h"

#include "text/utf16.h"

namespace quorvix::regex {

namespace {

bool isDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

ReplacementTemplate::ReplacementTemplate(std::u16string_view text, const Regex& regex) {
  // Joins neighbouring literal text into one piece, so a run of plain characters does not become a
  // piece each.
  const auto addText = [&](std::u16string_view piece) {
    if (pieces_.empty() || pieces_.back().kind != PieceKind::Text) {
      pieces_.push_back({PieceKind::Text, {}, 0});
    }
    pieces_.back().text += piece;
  };
  const int groups = regex.groupCount();
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    // A dollar sign at the very end has nothing to introduce and stays literal.
    if (c != u'$' || i + 1 >= text.size()) {
      addText(text.substr(i, 1));
      ++i;
      continue;
    }
    const char16_t next = text[i + 1];
    if (next == u'$') {
      addText(u"$");
      i += 2;
    } else if (next == u'&') {
      pieces_.push_back({PieceKind::Whole, {}, 0});
      i += 2;
    } else if (next == u'`') {
      pieces_.push_back({PieceKind::Before, {}, 0});
      i += 2;
    } else if (next == u'\'') {
      pieces_.push_back({PieceKind::After, {}, 0});
      i += 2;
    } else if (isDigit(next)) {
      std::size_t digits = i + 2 < text.size() && isDigit(text[i + 2]) ? 2 : 1;
      int index = next - u'0';
      if (digits == 2) {
        // Two digits are preferred if such a group number is in range. With 3 groups, "$12" falls
        // back to group 1 and the "2" is read as text in the next round; "$03" is group 3.
        const int twoDigit = index * 10 + (text[i + 2] - u'0');
        if (twoDigit <= groups) {
          index = twoDigit;
        } else {
          digits = 1;
        }
      }
      if (index >= 1 && index <= groups) {
        pieces_.push_back({PieceKind::Group, {}, index});
      } else {
        // Group 0 or a number beyond the last group: "$00" is kept whole, and with 3 groups "$45"
        // keeps "$4" here and "5" afterwards.
        addText(text.substr(i, 1 + digits));
      }
      i += 1 + digits;
    } else if (next == u'<' && regex.hasNamedGroups()) {
      const std::size_t close = text.find(u'>', i + 2);
      if (close == std::u16string_view::npos) {
        addText(u"$<");
        i += 2;
        continue;
      }
      const std::string name = text::fromUtf16(text.substr(i + 2, close - i - 2));
      int group = 0;
      const auto& names = regex.groupNames();
      for (std::size_t g = 0; g < names.size(); ++g) {
        // Unnamed groups have empty names, so without the first test "$<>" would refer to one of
        // them.
        if (!names[g].empty() && names[g] == name) group = static_cast<int>(g) + 1;
      }
      pieces_.push_back({PieceKind::Group, {}, group});
      i = close + 1;
    } else {
      addText(u"$");
      ++i;
    }
  }
}

void ReplacementTemplate::expand(std::u16string_view subject, const Match& match,
                                 std::u16string& out) const {
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case PieceKind::Text:
        out += piece.text;
        break;
      case PieceKind::Group:
        // An unknown name and a group that took no part both add nothing.
        if (piece.group > 0) {
          if (const auto& span = match.captures[piece.group - 1]) {
            out += subject.substr(span->begin, span->end - span->begin);
          }
        }
        break;
      case PieceKind::Whole:
        out += subject.substr(match.index, match.end - match.index);
        break;
      case PieceKind::Before:
        out += subject.substr(0, match.index);
        break;
      case PieceKind::After:
        out += subject.substr(std::min(match.end, subject.size()));
        break;
    }
  }
}

// `subject` must not view the buffer of `out`, since appending may reallocate it. On an error
// `out` keeps whatever earlier matches have already added.
std::expected<void, MatchError> replaceInto(const Regex& regex, std::u16string_view subject,
                                            const ReplacementTemplate& replacement,
                                            std::u16string& out) {
  Matcher matcher(regex, subject);
  // End of the subject text already dealt with. Replacing b by x in "abcb" copies "a", x, "c", x,
  // with position going 0, 2, 4.
  std::size_t position = 0;
  const auto emit = [&](const Match& match) {
    out += subject.substr(position, match.index - position);
    replacement.expand(subject, match, out);
    position = match.end;
  };
  if (!regex.flags().global) {
    auto first = matcher.exec(0);
    if (!first) return std::unexpected(first.error());
    if (*first) emit(**first);
  } else {
    while (true) {
      auto next = matcher.next();
      if (!next) return std::unexpected(next.error());
      if (!*next) break;
      emit(**next);
    }
  }
  // The rest after the last match, or the whole subject when nothing matched.
  out += subject.substr(position);
  return {};
}

std::expected<std::u16string, MatchError> replace(const Regex& regex, std::u16string_view subject,
                                                  std::u16string_view replacement) {
  std::u16string out;
  auto done = replaceInto(regex, subject, ReplacementTemplate(replacement, regex), out);
  if (!done) return std::unexpected(done.error());
  return out;
}

}  // namespace quorvix::regex
