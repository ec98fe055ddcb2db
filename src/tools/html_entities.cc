#include "tools/html_entities.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/utf8.h"

namespace quorvix::tools {

namespace {

struct NamedReference {
  std::string_view name;  // without "&"; ends with ";" unless it is a legacy name
  char32_t first;
  char32_t second;  // 0 when the reference stands for one code point
};

constexpr NamedReference kNamedReferences[] = {
#include "tools/html_entities_table.inc"
};

static_assert(std::ranges::is_sorted(kNamedReferences, {}, &NamedReference::name),
              "html_entities_table.inc must be sorted by name");

constexpr bool isLegacy(const NamedReference& ref) {
  return !ref.name.ends_with(';');
}

// The longest run of letters and digits that can still name a reference.
constexpr std::size_t kMaxNameLength = [] {
  std::size_t longest = 0;
  for (const auto& ref : kNamedReferences) {
    longest = std::max(longest, ref.name.size() - (isLegacy(ref) ? 0 : 1));
  }
  return longest;
}();

constexpr std::size_t kMaxLegacyLength = [] {
  std::size_t longest = 0;
  for (const auto& ref : kNamedReferences) {
    if (isLegacy(ref)) longest = std::max(longest, ref.name.size());
  }
  return longest;
}();

// Code points for numeric references 0x80 to 0x9F; 0 where Windows-1252
// defines nothing and the number stands for itself.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Bytes that end a run of plain text.
constexpr std::array<bool, 256> makeSpecialTable() {
  std::array<bool, 256> table{};
  table['&'] = true;
  table['\r'] = true;
  table['\0'] = true;
  return table;
}
constexpr auto kSpecial = makeSpecialTable();

constexpr bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const NamedReference* findName(std::string_view name) {
  const auto* it = std::ranges::lower_bound(kNamedReferences, name, {}, &NamedReference::name);
  if (it == std::end(kNamedReferences) || it->name != name) return nullptr;
  return it;
}

void appendReference(std::string& out, const NamedReference& ref) {
  text::appendUtf8(out, ref.first);
  if (ref.second != 0) text::appendUtf8(out, ref.second);
}

char32_t numericReplacement(std::uint32_t value) {
  if (value == 0 || value > 0x10FFFF) return text::kReplacementChar;
  if (value >= 0xD800 && value <= 0xDFFF) return text::kReplacementChar;
  if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) {
    return kWindows1252[value - 0x80];
  }
  // Noncharacters and other controls are only parse errors: they stand.
  return value;
}

// `pos` is at "&#". Answers the position after what was consumed.
std::size_t decodeNumeric(std::string_view text, std::size_t pos, std::string& out) {
  std::size_t p = pos + 2;
  const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
  if (hex) ++p;
  const std::size_t digitsStart = p;
  std::uint32_t value = 0;
  const std::uint32_t base = hex ? 16 : 10;
  for (; p < text.size(); ++p) {
    const int digit =
        hex ? hexDigitValue(text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
    if (digit < 0) break;
    // Saturate: any value past U+10FFFF gives the same replacement.
    value = std::min<std::uint32_t>(value * base + static_cast<std::uint32_t>(digit), 0x110000);
  }
  if (p == digitsStart) {
    // "&#" or "&#x" without digits is no reference.
    out.append(text.substr(pos, digitsStart - pos));
    return digitsStart;
  }
  if (p < text.size() && text[p] == ';') ++p;
  text::appendUtf8(out, numericReplacement(value));
  return p;
}

// `pos` is at "&". Answers the position after what was consumed.
std::size_t decodeReference(std::string_view text, std::size_t pos, std::string& out) {
  const std::size_t start = pos + 1;
  if (start < text.size() && text[start] == '#') return decodeNumeric(text, pos, out);

  std::size_t end = start;
  while (end < text.size() && end - start <= kMaxNameLength && isAsciiAlnum(text[end])) ++end;
  const std::size_t run = end - start;
  if (run > 0) {
    if (end < text.size() && text[end] == ';') {
      if (const auto* ref = findName(text.substr(start, run + 1))) {
        appendReference(out, *ref);
        return end + 1;
      }
    }
    // A name without ";" can only be a legacy one; the longest wins.
    for (std::size_t length = std::min(run, kMaxLegacyLength); length > 0; --length) {
      if (const auto* ref = findName(text.substr(start, length))) {
        appendReference(out, *ref);
        return start + length;
      }
    }
  }
  out += '&';
  return start;
}

}  // namespace

std::string decodeCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t run = pos;
    while (run < text.size() && !kSpecial[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.substr(pos, run - pos));
    pos = run;
    if (pos == text.size()) break;
    switch (text[pos]) {
      case '\r':
        out += '\n';
        pos += (pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        break;
      case '\0':
        out.append(kReplacementUtf8);
        ++pos;
        break;
      default:
        pos = decodeReference(text, pos, out);
        break;
    }
  }
  return out;
}

}  // namespace quorvix::tools
