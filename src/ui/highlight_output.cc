#include "ui/highlight_output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "json/json_reader.h"
#include "json/json_reformat.h"
#include "json/json_writer.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace quorvix::ui {

namespace {

// Every replacement below is a hand-written scan that makes exactly the
// matches the ECMAScript expression in the header makes, in the same order:
// a regular-expression engine would take too long on a 20 MB result and can
// be driven into quadratic work by runs of escaped quotes.

constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kKeySpan = "<span style=\"color:#22D3EE\">";
constexpr std::string_view kStringSpan = "<span style=\"color:#34d399\">";
constexpr std::string_view kBooleanSpan = "<span style=\"color:#fbbf24\">";
constexpr std::string_view kNumberSpan = "<span style=\"color:#a78bfa\">";
constexpr std::string_view kNullSpan = "<span style=\"color:#f87171\">";
constexpr std::string_view kSqlSpan = "<span style=\"color:#6366F1\">";
constexpr std::size_t kNpos = std::string_view::npos;

constexpr std::array<bool, 256> makeWordTable() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['_'] = true;
  return table;
}
constexpr auto kWordByte = makeWordTable();

bool isWordByte(char c) {
  return kWordByte[static_cast<unsigned char>(c)];
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The byte length of the \s character (ECMAScript white space or line
// terminator) at `pos`, or 0.
std::size_t spaceAt(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return (byte == ' ' || (byte >= '\t' && byte <= '\r')) ? 1 : 0;
  // Every non-ASCII \s character begins with one of these bytes.
  if (byte != 0xC2 && byte != 0xE1 && byte != 0xE2 && byte != 0xE3 && byte != 0xEF) return 0;
  const text::DecodedChar c = text::decodeUtf8(text, pos);
  return text::isTrimmable(c.codePoint) ? c.length : 0;
}

std::size_t skipSpaces(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const std::size_t length = spaceAt(text, pos);
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

// True when a line terminator ("." does not match one) begins at `pos`.
bool lineTerminatorAt(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == '\n' || c == '\r') return true;
  return c == '\xE2' && pos + 2 < text.size() && text[pos + 1] == '\x80' &&
         (text[pos + 2] == '\xA8' || text[pos + 2] == '\xA9');
}

// The first double quote or backslash at or after `pos`, or npos.
std::size_t findQuoteOrBackslash(std::string_view text, std::size_t pos) {
  const char* data = text.data();
  for (; pos < text.size(); ++pos) {
    if (data[pos] == '"' || data[pos] == '\\') return pos;
  }
  return kNpos;
}

// `"(?:\\.|[^"\\])*"` after its opening quote. A backslash must be paired
// with the next character and nothing else can take it, so the string's end
// is fixed: the first quote not taken by a backslash. `closed` says whether
// it was found; `pos` is that quote, or where the scan gave up (a backslash
// before a line terminator or at the end, or the end itself).
struct StringScan {
  bool closed = false;
  std::size_t pos = 0;
};

StringScan scanString(std::string_view text, std::size_t pos) {
  while (true) {
    pos = findQuoteOrBackslash(text, pos);
    if (pos == kNpos) return {false, text.size()};
    if (text[pos] == '"') return {true, pos};
    if (pos + 1 == text.size() || lineTerminatorAt(text, pos + 1)) return {false, pos};
    // "." takes one code unit; the low half of a surrogate pair then goes to
    // [^"\\], so skipping the whole character is the same.
    pos += 1 + text::decodeUtf8(text, pos + 1).length;
  }
}

// The text between the two passes is the display text with the key spans
// marked by bytes that never occur in UTF-8, each standing for a piece of
// the span tags (whose quotes the string rule can meet); escaping waits for
// the last pass. That text is barely longer than the display text, where the
// written-out form would be twice as long, and on a 20 MB result writing
// memory is what takes the time.
constexpr char kKeyOpenStart = '\xFC';  // `<span style=`, then a quote
constexpr char kKeyOpenEnd = '\xFD';    // `color:#22D3EE">`
constexpr char kKeyClose = '\xFE';      // `</span>`
constexpr char kLiteral = '\xFF';       // the next byte is the text's own
constexpr char kKeyOpenMarks[] = {kKeyOpenStart, '"', kKeyOpenEnd};

constexpr unsigned char byteOf(char c) {
  return static_cast<unsigned char>(c);
}

// What a byte of the marked text becomes in the HTML; empty for itself.
constexpr std::array<std::string_view, 256> makeHtmlTable() {
  std::array<std::string_view, 256> table{};
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  const std::size_t quote = kKeySpan.find('"');
  table[byteOf(kKeyOpenStart)] = kKeySpan.substr(0, quote);
  table[byteOf(kKeyOpenEnd)] = kKeySpan.substr(quote + 1);
  table[byteOf(kKeyClose)] = kSpanEnd;
  return table;
}
constexpr auto kHtmlOf = makeHtmlTable();

// Appends marked text as HTML: escaped ("&", "<" and ">" in one pass gives
// what the three replacements in a row give, since none writes a character
// a later one replaces) and with the marks written out.
void appendHtml(std::string& out, std::string_view text) {
  std::size_t copied = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < byteOf(kKeyOpenStart) && kHtmlOf[byte].empty()) continue;
    out.append(text, copied, pos - copied);
    if (text[pos] == kLiteral) {
      // The pair is never cut apart: no pass splits the text before a mark
      // byte or after a kLiteral.
      ++pos;
      if (pos < text.size()) out += text[pos];
    } else {
      out += kHtmlOf[byte];
    }
    copied = pos + 1;
  }
  out.append(text, copied);
}

void appendSpan(std::string& out, std::string_view open, std::string_view content) {
  out += open;
  out += content;
  out += kSpanEnd;
}

// Appends display text to the marked text: bytes that would read as marks
// (not UTF-8, but a text may hold anything) are kept behind a kLiteral.
void appendMarked(std::string& out, std::string_view text) {
  std::size_t copied = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (byteOf(text[pos]) < byteOf(kKeyOpenStart)) continue;
    out.append(text, copied, pos - copied);
    out += kLiteral;
    out += text[pos];
    copied = pos + 1;
  }
  out.append(text, copied);
}

// /("(?:\\.|[^"\\])*")\s*:/g over the display text, writing the marked text.
// The later rules see in it what they would see in the escaped text with
// the spans written out: escapes and marks hold no backslash, white space or
// word character, and "." and [^"\\] take them alike; the open tag's first
// quote, where a string value that runs into the tag ends, is kept as it is;
// its colon and second quote come after that quote with no white space, so
// no rule can start at them, and are left out.
//
// A failed attempt at a quote fails the same way at every quote up to the
// string's end, since each of those is taken by a backslash and the scan
// from it rejoins the first: so the next attempt is at the closing quote, or
// past where the scan gave up. That keeps the pass linear.
void markKeys(std::string_view text, std::string& out) {
  std::size_t copied = 0;
  std::size_t pos = 0;
  while ((pos = text.find('"', pos)) != kNpos) {
    const StringScan string = scanString(text, pos + 1);
    if (!string.closed) {
      if (string.pos == text.size()) break;
      pos = string.pos + 1;
      continue;
    }
    const std::size_t colon = skipSpaces(text, string.pos + 1);
    if (colon == text.size() || text[colon] != ':') {
      pos = string.pos;
      continue;
    }
    appendMarked(out, text.substr(copied, pos - copied));
    out.append(kKeyOpenMarks, std::size(kKeyOpenMarks));
    appendMarked(out, text.substr(pos, string.pos + 1 - pos));
    out += kKeyClose;
    out += ':';
    copied = pos = colon + 1;
  }
  appendMarked(out, text.substr(copied));
}

std::size_t matchBoolean(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("true")) return 4;
  if (rest.starts_with("false")) return 5;
  return 0;
}

// \d+\.?\d*
std::size_t matchNumber(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && isDigit(text[end])) ++end;
  if (end == pos) return 0;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && isDigit(text[end])) ++end;
  }
  return end - pos;
}

std::size_t matchNull(std::string_view text, std::size_t pos) {
  return text.substr(pos).starts_with("null") ? 4 : 0;
}

// The value one of the boolean, number and null rules wraps at `pos`: its
// span and length, or a length of 0. They begin with different characters,
// so at most one applies.
struct Scalar {
  std::string_view span;
  std::size_t length = 0;
};

Scalar matchScalar(std::string_view text, std::size_t pos) {
  if (pos == text.size()) return {};
  switch (text[pos]) {
    case 't':
    case 'f':
      return {kBooleanSpan, matchBoolean(text, pos)};
    case 'n':
      return {kNullSpan, matchNull(text, pos)};
    default:
      return {kNumberSpan, matchNumber(text, pos)};
  }
}

// A word of at most eight bytes with its ASCII letters lower-cased, packed
// into one number, so that the SQL words compare as integers.
constexpr std::uint64_t packLower(std::string_view word) {
  std::uint64_t packed = 0;
  for (char c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    packed = (packed << 8) | static_cast<unsigned char>(c);
  }
  return packed;
}

// The single words of the SQL rule. Without the u flag, case folding maps
// only ASCII letters onto ASCII letters (the long s and the Kelvin sign stay
// apart), and \b sees only ASCII word characters.
constexpr std::array<std::uint64_t, 26> kSqlWords = {
    packLower("select"), packLower("from"),   packLower("where"),  packLower("join"),
    packLower("on"),     packLower("insert"), packLower("update"), packLower("delete"),
    packLower("create"), packLower("alter"),  packLower("drop"),   packLower("and"),
    packLower("or"),     packLower("not"),    packLower("in"),     packLower("as"),
    packLower("set"),    packLower("values"), packLower("limit"),  packLower("having"),
    packLower("union"),  packLower("case"),   packLower("when"),   packLower("then"),
    packLower("else"),   packLower("end")};
constexpr std::size_t kLongestSqlWord = 6;

// The length of the SQL words starting at the word [start, end) of `text`,
// or 0. Each alternative is a whole word (or two), so at most one of them can
// be followed by a word boundary; and the end of `text` is one.
std::size_t matchSqlWords(std::string_view text, std::size_t start, std::size_t end) {
  if (end - start < 2 || end - start > kLongestSqlWord) return 0;
  const std::uint64_t word = packLower(text.substr(start, end - start));
  if (word == packLower("group") || word == packLower("order")) {
    const bool byFollows = end + 3 <= text.size() && text[end] == ' ' &&
                           packLower(text.substr(end + 1, 2)) == packLower("by") &&
                           (end + 3 == text.size() || !isWordByte(text[end + 3]));
    return byFollows ? end + 3 - start : 0;
  }
  for (std::uint64_t candidate : kSqlWords) {
    if (candidate == word) return end - start;
  }
  return 0;
}

// Appends marked text as HTML with /\b(SELECT|...|END)\b/gi applied, its two
// ends taken as word boundaries. Escapes and marks hold no SQL word and
// neither begin nor end with a word character, so the words are those of the
// HTML. Only a word's first character can follow a boundary, and only a
// whole word can precede one.
void appendWithSqlWords(std::string& out, std::string_view text) {
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!isWordByte(text[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos + 1;
    while (end < text.size() && isWordByte(text[end])) ++end;
    const std::size_t length = matchSqlWords(text, pos, end);
    if (length != 0) {
      appendHtml(out, text.substr(copied, pos - copied));
      appendSpan(out, kSqlSpan, text.substr(pos, length));
      copied = end = pos + length;
    }
    pos = end;
  }
  appendHtml(out, text.substr(copied));
}

// The rules that begin with /:\s*/ and the SQL rule, in one pass over the
// marked text, writing the HTML. In order, they are
//   /:\s*("(?:\\.|[^"\\])*")/g   string values
//   /:\s*(true|false)/g, /:\s*(\d+\.?\d*)/g, /:\s*(null)/g   other values
//   /\b(SELECT|...|END)\b/gi
// each over the text the one before wrote. Why one pass gives the same:
// - A boolean, number or null match holds one colon (its first character)
//   and no quote, so none can reach into or out of a string match, and the
//   string rule's ": " and span tags give them nothing to match: they match
//   where they would match in this text, inside string matches too (where the
//   string rule itself never looks). They start with different characters,
//   so at most one applies at a colon.
// - Every piece the value rules write begins and ends with a character that
//   is not a word character and holds no SQL word; so the SQL rule finds the
//   words of the text between those pieces, with a boundary at each piece.
//   A value's own text (digits, true, false, null) is no SQL word either.
// A string that never closes stays linear: no colon inside it can be
// followed by an unescaped quote before its end.
class ValueHighlighter {
 public:
  explicit ValueHighlighter(std::string& out) : out_(out) {}

  void run(std::string_view text, bool strings) {
    std::size_t copied = 0;
    std::size_t pos = 0;
    while ((pos = text.find(':', pos)) != kNpos) {
      const std::size_t value = skipSpaces(text, pos + 1);
      if (value < text.size() && text[value] == '"') {
        const StringScan string = strings ? scanString(text, value + 1) : StringScan{};
        if (string.closed) {
          appendWithSqlWords(out_, text.substr(copied, pos - copied));
          out_ += ": ";
          out_ += kStringSpan;
          run(text.substr(value, string.pos + 1 - value), false);
          out_ += kSpanEnd;
          copied = pos = string.pos + 1;
        } else {
          pos = value;
        }
        continue;
      }
      const Scalar scalar = matchScalar(text, value);
      if (scalar.length == 0) {
        pos = value;
        continue;
      }
      appendWithSqlWords(out_, text.substr(copied, pos - copied));
      out_ += ": ";
      appendSpan(out_, scalar.span, text.substr(value, scalar.length));
      copied = pos = value + scalar.length;
    }
    appendWithSqlWords(out_, text.substr(copied));
  }

 private:
  std::string& out_;
};

// The display text when it differs from `text`: the pretty or compact form
// of a text that reads as JSON.
std::optional<std::string> reformatted(std::string_view text, OutputFormat format) {
  switch (format) {
    case OutputFormat::Raw:
      break;
    case OutputFormat::Formatted:
      if (auto formatted = json::reformatJson(text)) return std::move(formatted->pretty);
      break;
    case OutputFormat::Minified:
      if (auto value = json::readJson(text)) return json::writeCompact(*value);
      break;
  }
  return std::nullopt;
}

}  // namespace

std::string highlightOutput(std::string_view text, OutputFormat format) {
  const std::optional<std::string> display = reformatted(text, format);
  return highlightDisplayText(display ? std::string_view(*display) : text);
}

std::string highlightDisplayText(std::string_view shown) {
  std::string marked;
  marked.reserve(shown.size() + shown.size() / 4 + 64);
  markKeys(shown, marked);
  // Room for every mark and colon to become a span, made once rather than
  // regrown on the way; pages that are never written cost nothing.
  const auto count = [&](char c) {
    return static_cast<std::size_t>(std::count(marked.begin(), marked.end(), c));
  };
  std::string html;
  html.reserve(marked.size() + marked.size() / 4 + 24 * count(kKeyOpenEnd) + 40 * count(':') + 64);
  ValueHighlighter(html).run(marked, true);
  return html;
}

}  // namespace quorvix::ui
