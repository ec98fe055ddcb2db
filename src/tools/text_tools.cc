#include "tools/text_tools.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "regex/regex.h"
#include "text/trim.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace quorvix::tools {

namespace {

constexpr std::int64_t kTimeBudgetMs = 1500;

bool isFlag(char c) {
  return c == 'g' || c == 'i' || c == 'm' || c == 's' || c == 'u' || c == 'y';
}

struct RegexRequest {
  std::string_view pattern;
  std::string_view flags;
  std::string_view text;
};

// The longest run of flag letters from `pos`.
std::size_t flagsEnd(std::string_view input, std::size_t pos) {
  while (pos < input.size() && isFlag(input[pos])) ++pos;
  return pos;
}

// /^\/(.+?)\/([gimsuy]*)\s+(.+)$/s: the shortest pattern after which come
// "/", flag letters, white space and at least one more character. When only
// white space follows the flags, its last character is the text.
std::optional<RegexRequest> readSlashForm(std::string_view input) {
  if (input.size() < 2 || input[0] != '/') return std::nullopt;
  for (std::size_t slash = input.find('/', 2); slash != std::string_view::npos;
       slash = input.find('/', slash + 1)) {
    const std::size_t afterFlags = flagsEnd(input, slash + 1);
    std::size_t pos = afterFlags;
    std::size_t lastSpace = pos;
    std::size_t spaces = 0;
    while (pos < input.size()) {
      const auto [codePoint, length] = text::decodeUtf8(input, pos);
      if (!text::isTrimmable(codePoint)) break;
      lastSpace = pos;
      pos += length;
      ++spaces;
    }
    if (spaces == 0) continue;
    std::size_t textStart = pos;
    if (pos == input.size()) {
      if (spaces < 2) continue;
      textStart = lastSpace;
    }
    return RegexRequest{input.substr(1, slash - 1), input.substr(slash + 1, afterFlags - slash - 1),
                        input.substr(textStart)};
  }
  return std::nullopt;
}

// /^(.+?)\|\|\|(.+)$/s: everything before the first "|||" that leaves a
// character on both sides; the flags are "g".
std::optional<RegexRequest> readBarForm(std::string_view input) {
  const std::size_t bars = input.find("|||", 1);
  if (bars == std::string_view::npos || bars + 3 >= input.size()) return std::nullopt;
  return RegexRequest{input.substr(0, bars), "g", input.substr(bars + 3)};
}

std::string_view slice(std::u16string_view subject, std::size_t begin, std::size_t end,
                       std::string& buffer) {
  buffer = text::fromUtf16(subject.substr(begin, end - begin));
  return buffer;
}

// "Match N: "text"", and " Groups: " with every group's text when the
// expression has groups (a group that took no part gives an empty text).
void appendMatchLine(std::string& out, std::size_t number, std::u16string_view subject,
                     const regex::Match& match, bool withGroups, std::string& buffer) {
  if (number > 1) out += '\n';
  out += fmt::format("Match {}: \"", number);
  out += slice(subject, match.index, match.end, buffer);
  out += '"';
  if (!withGroups) return;
  out += " Groups: ";
  for (std::size_t g = 0; g < match.captures.size(); ++g) {
    if (g > 0) out += ", ";
    if (const auto& span = match.captures[g]) out += slice(subject, span->begin, span->end, buffer);
  }
}

ToolResult matchFailure(const regex::MatchError& error) {
  if (error.kind == regex::MatchErrorKind::TooMuchBacktracking) {
    return ToolResult::fail(
        "The pattern backtracks too much on this text; matching was stopped after about a "
        "second. Make the repetitions more specific.");
  }
  return ToolResult::fail("Regex failed: " + error.message);
}

}  // namespace

ToolResult regexExecute(std::string_view input, const ToolEnv& env) {
  auto request = readSlashForm(input);
  if (!request) request = readBarForm(input);
  if (!request) return ToolResult::fail("Format: /pattern/flags text  or  pattern|||text");
  auto regex = regex::Regex::compile(request->pattern, request->flags);
  if (!regex) return ToolResult::fail("Invalid regex: " + regex.error().message);
  const std::u16string subject = text::toUtf16(request->text);
  // Lines are written as the matches are found: a large text may have
  // millions of them. Each search is bounded by the engine's limits; the
  // whole run, which may take many searches, by the clock.
  regex::Matcher matcher(*regex, subject);
  const std::int64_t deadline = env.clock.nowMs() + kTimeBudgetMs;
  std::string out;
  std::string buffer;
  std::size_t count = 0;
  while (true) {
    if (count > 0 && env.clock.nowMs() > deadline) {
      return ToolResult::fail(fmt::format(
          "Matching was stopped after about a second, at match {}: the pattern takes too long "
          "on this text.",
          count));
    }
    auto next = matcher.next();
    if (!next) return matchFailure(next.error());
    if (!*next) break;
    appendMatchLine(out, ++count, subject, **next, regex->groupCount() > 0, buffer);
  }
  if (count == 0) {
    ToolResult result = ToolResult::ok("No matches");
    result.meta.emplace_back("count", "0");
    return result;
  }
  ToolResult result = ToolResult::okCopy(std::move(out));
  result.meta.emplace_back("count", std::to_string(count));
  return result;
}

// The pattern /^\/.*\/[gimsuy]*\s/: some later "/" on the first line, its
// run of flag letters, then a white-space character (a line break counts).
bool regexDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (text.empty() || text[0] != '/') return false;
  std::size_t pos = 1;
  while (pos < text.size()) {
    const auto [codePoint, length] = text::decodeUtf8(text, pos);
    if (text::isLineTerminator(codePoint)) return false;
    if (codePoint == '/') {
      std::size_t after = pos + 1;
      while (after < text.size() && isFlag(text[after])) ++after;
      if (after < text.size() && text::isTrimmable(text::decodeUtf8(text, after).codePoint)) {
        return true;
      }
    }
    pos += length;
  }
  return false;
}

// /^\/(.+?)\/([gimsuy]*)/ without the s flag: the pattern ends at the first
// "/" after at least one character, and may not cross a line break.
std::optional<std::string> regexExplain(std::string_view input) {
  constexpr std::string_view kHint = "Paste a regex like /pattern/flags text";
  if (input.empty() || input[0] != '/') return std::string(kHint);
  std::size_t pos = 1;
  while (pos < input.size()) {
    const auto [codePoint, length] = text::decodeUtf8(input, pos);
    if (text::isLineTerminator(codePoint)) break;
    if (codePoint == '/' && pos >= 2) {
      const std::string_view pattern = input.substr(1, pos - 1);
      const std::string_view flags = input.substr(pos + 1, flagsEnd(input, pos + 1) - pos - 1);
      return fmt::format("Regex: /{}/{}\nFlags: {}", pattern, flags,
                         flags.empty() ? std::string_view("none") : flags);
    }
    pos += length;
  }
  return std::string(kHint);
}

namespace {

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

ToolResult diffExecute(std::string_view input, const ToolEnv& /*env*/) {
  std::string_view separator;
  if (input.find("|||") != std::string_view::npos) {
    separator = "|||";
  } else if (input.find("---SPLIT---") != std::string_view::npos) {
    separator = "---SPLIT---";
  } else {
    return ToolResult::fail("Separate two texts with ||| or ---SPLIT---");
  }
  const std::size_t first = input.find(separator);
  const std::string_view rest = input.substr(first + separator.size());
  const std::string_view oldText = text::trim(input.substr(0, first));
  const std::string_view newText = text::trim(rest.substr(0, rest.find(separator)));
  const auto oldLines = splitLines(oldText);
  const auto newLines = splitLines(newText);
  const std::size_t count = std::max(oldLines.size(), newLines.size());
  std::string out;
  std::size_t changes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view a = i < oldLines.size() ? oldLines[i] : std::string_view();
    const std::string_view b = i < newLines.size() ? newLines[i] : std::string_view();
    if (i > 0) out += '\n';
    if (a == b) {
      out += "  ";
      out += a;
      continue;
    }
    ++changes;
    out += "- ";
    out += a;
    out += "\n+ ";
    out += b;
  }
  ToolResult result = ToolResult::okCopy(std::move(out));
  result.meta.emplace_back("changes", std::to_string(changes));
  return result;
}

}  // namespace quorvix::tools
