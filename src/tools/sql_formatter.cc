#include "tools/sql_formatter.h"

#include <array>

#include "text/trim.h"
#include "text/utf8.h"

namespace quorvix::tools {

namespace {

// In the order of the product's list; the two-word keywords are matched
// before the one-word ones, so that "LEFT JOIN" is one line start and its
// "JOIN" is not broken at again.
constexpr std::array<std::string_view, 29> kKeywords = {
    "SELECT",    "FROM",        "WHERE",        "AND",         "OR",         "JOIN",
    "LEFT JOIN", "RIGHT JOIN",  "INNER JOIN",   "ON",          "GROUP BY",   "ORDER BY",
    "HAVING",    "LIMIT",       "OFFSET",       "INSERT INTO", "VALUES",     "UPDATE",
    "SET",       "DELETE FROM", "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "UNION",
    "CASE",      "WHEN",        "THEN",         "ELSE",        "END"};

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `keyword` stands at `pos` as a whole word, in any letter case.
bool keywordAt(std::string_view text, std::size_t pos, std::string_view keyword) {
  if (pos + keyword.size() > text.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (upper(text[pos + i]) != keyword[i]) return false;
  }
  const std::size_t end = pos + keyword.size();
  return end == text.size() || !isWordByte(text[end]);
}

std::string_view keywordStartingAt(std::string_view text, std::size_t pos) {
  for (const bool compound : {true, false}) {
    for (const std::string_view keyword : kKeywords) {
      if ((keyword.find(' ') != std::string_view::npos) == compound &&
          keywordAt(text, pos, keyword)) {
        return keyword;
      }
    }
  }
  return {};
}

// White space (the trim set) collapsed to single spaces.
std::string collapseSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inSpace = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [codePoint, length] = text::decodeUtf8(text, pos);
    if (text::isTrimmable(codePoint)) {
      if (!inSpace) out += ' ';
      inSpace = true;
    } else {
      out.append(text, pos, length);
      inSpace = false;
    }
    pos += length;
  }
  return out;
}

}  // namespace

std::string formatSql(std::string_view input) {
  const std::string text = collapseSpace(text::trim(input));
  std::string broken;
  broken.reserve(text.size() + text.size() / 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const bool wordStart = isWordByte(text[pos]) && (pos == 0 || !isWordByte(text[pos - 1]));
    if (wordStart) {
      const std::string_view keyword = keywordStartingAt(text, pos);
      if (!keyword.empty()) {
        broken += '\n';
        broken += keyword;
        pos += keyword.size();
        continue;
      }
    }
    broken += text[pos++];
  }
  // Trim, split at line feeds, trim each line and drop the empty ones.
  std::string out;
  std::string_view rest = text::trim(broken);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = text::trim(rest.substr(0, end));
    if (!line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

ToolResult sqlExecute(std::string_view input, const ToolEnv& /*env*/) {
  return ToolResult::okCopy(formatSql(input));
}

}  // namespace quorvix::tools
