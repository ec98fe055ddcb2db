#include "ui/key_value_table.h"

#include "text/trim.h"
#include "text/utf8.h"

namespace quorvix::ui {

namespace {

// The pattern is matched by hand: a backtracking engine could be handed a
// 10 MB line, and the pattern's few choices are easy to settle directly.
// Positions are bytes; every character the label and the gap may hold (ASCII
// word characters and ECMAScript white space) is one UTF-16 code unit, so
// counting characters here counts what the pattern counts.

constexpr int kMaxLabelRest = 14;  // the {0,14} after the label's first character

bool isWordChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where the last line terminator (CR, U+2028, U+2029; a line holds no LF)
// begins, or npos. "." cannot match one, so the value must come after it.
std::size_t findLastLineTerminator(std::string_view line) {
  for (std::size_t pos = line.size(); pos-- > 0;) {
    const auto byte = static_cast<unsigned char>(line[pos]);
    if (byte == '\r') return pos;
    if (byte == 0xE2 && pos + 2 < line.size() && line[pos + 1] == '\x80' &&
        (line[pos + 2] == '\xA8' || line[pos + 2] == '\xA9'))
      return pos;
  }
  return std::string_view::npos;
}

// A run of white space: where it ends and how many characters it holds.
struct SpaceRun {
  std::size_t end = 0;
  std::size_t chars = 0;
};

SpaceRun measureSpaceRun(std::string_view line, std::size_t pos) {
  SpaceRun run{pos, 0};
  while (run.end < line.size()) {
    const text::DecodedChar c = text::decodeUtf8(line, run.end);
    if (!text::isTrimmable(c.codePoint)) break;
    run.end += c.length;
    ++run.chars;
  }
  return run;
}

// Whether `\s{2,}(.+)$` matches from the start of `run`. The gap takes as much
// white space as it can while leaving the value at least one character and no
// line terminator; only the value's trimmed text matters, and that is the
// trimmed rest after the run whichever split is chosen.
bool gapAndValueFit(std::string_view line, const SpaceRun& run, std::size_t lastTerminator) {
  if (run.chars < 2) return false;
  const bool noTerminatorAfterRun =
      lastTerminator == std::string_view::npos || lastTerminator < run.end;
  if (run.end < line.size()) return noTerminatorAfterRun;
  // The line ends in the run: its last white-space character becomes the
  // value, so the gap needs two more, and that character must not end a line.
  const bool endsWithTerminator =
      lastTerminator != std::string_view::npos &&
      lastTerminator + text::decodeUtf8(line, lastTerminator).length == line.size();
  return run.chars >= 3 && !endsWithTerminator;
}

std::optional<TableRow> matchRow(std::string_view line) {
  const text::DecodedChar first = text::decodeUtf8(line, 0);
  // \S takes one code unit: a character outside the BMP leaves its low
  // surrogate, which neither the label nor the gap can take.
  if (text::isTrimmable(first.codePoint) || first.codePoint > 0xFFFF) return std::nullopt;
  // Looked for once a gap is found: most lines that are no row (a Base64
  // text of megabytes, say) fail within their first characters, and the
  // search is a pass over the whole line, made on every snapshot.
  std::optional<std::size_t> lastTerminator;

  std::size_t labelEnd = first.length;
  SpaceRun run;
  for (int rest = 0;; ++rest) {
    // The label grows one character at a time (the lazy {0,14}?); while it
    // grows inside a run of white space the run's end stays where it was.
    if (labelEnd >= run.end) {
      run = measureSpaceRun(line, labelEnd);
    } else {
      --run.chars;
    }
    if (run.chars >= 2 && !lastTerminator) lastTerminator = findLastLineTerminator(line);
    if (lastTerminator && gapAndValueFit(line, run, *lastTerminator)) {
      return TableRow{std::string(text::trim(line.substr(0, labelEnd))),
                      std::string(text::trim(line.substr(run.end)))};
    }
    if (rest == kMaxLabelRest || labelEnd == line.size()) return std::nullopt;
    const text::DecodedChar next = text::decodeUtf8(line, labelEnd);
    if (!isWordChar(next.codePoint) && !text::isTrimmable(next.codePoint)) return std::nullopt;
    labelEnd += next.length;
  }
}

}  // namespace

std::optional<std::vector<TableRow>> detectKeyValueTable(std::string_view text) {
  std::vector<TableRow> rows;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty()) {
      std::optional<TableRow> row = matchRow(line);
      if (!row) return std::nullopt;
      rows.push_back(std::move(*row));
    }
    start = end + 1;
  }
  if (rows.size() < 2) return std::nullopt;
  return rows;
}

}  // namespace quorvix::ui
