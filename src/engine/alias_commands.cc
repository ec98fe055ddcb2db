#include "engine/alias_commands.h"

#include <vector>

#include "text/trim.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace quorvix::engine {

namespace {

constexpr std::string_view kUsage = "Usage: /alias name = command (e.g., /alias jd = jwt)";
constexpr std::string_view kNoAliases = "No custom aliases. Create one: /alias jd = jwt";
constexpr std::size_t kListedNameWidth = 10;

struct CodePoint {
  std::size_t start;
  std::size_t length;
  char32_t value;
};

std::vector<CodePoint> codePoints(std::string_view text) {
  std::vector<CodePoint> points;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [value, length] = text::decodeUtf8(text, pos);
    points.push_back({pos, length, value});
    pos += length;
  }
  return points;
}

// The command group, `\s*(.+)$` from `from` on: the white space is taken
// greedily, but `.+` needs at least one character and none may end a line.
std::optional<std::string_view> matchCommand(std::string_view text,
                                             const std::vector<CodePoint>& points,
                                             std::size_t from) {
  std::size_t first = from;
  while (first < points.size() && text::isTrimmable(points[first].value)) ++first;
  if (first == points.size()) {
    if (first == from) return std::nullopt;
    --first;  // the last white-space character is given back to `.+`
  }
  for (std::size_t i = first; i < points.size(); ++i) {
    if (text::isLineTerminator(points[i].value)) return std::nullopt;
  }
  return text.substr(points[first].start);
}

}  // namespace

std::optional<AliasDefinition> parseAliasDefinition(std::string_view argument) {
  const std::vector<CodePoint> points = codePoints(argument);
  std::size_t run = 0;
  while (run < points.size() && !text::isTrimmable(points[run].value)) ++run;

  // Backtrack the name from its longest form: a shorter name must be followed
  // by "=" directly, the longest one may have white space before it.
  for (std::size_t nameLength = run; nameLength > 0; --nameLength) {
    std::size_t equals = nameLength;
    if (nameLength == run) {
      while (equals < points.size() && text::isTrimmable(points[equals].value)) ++equals;
    }
    if (equals == points.size() || points[equals].value != '=') continue;
    const auto command = matchCommand(argument, points, equals + 1);
    if (!command) continue;
    return AliasDefinition{std::string(argument.substr(0, points[nameLength].start)),
                           std::string(*command)};
  }
  return std::nullopt;
}

tools::ToolResult aliasCreatedResult(const AliasDefinition& definition) {
  tools::ToolResult result =
      tools::ToolResult::ok("Alias created: " + definition.name + " → " + definition.command);
  result.copyValue = text::SharedText(definition.name);
  return result;
}

tools::ToolResult aliasUsageResult() {
  return tools::ToolResult::fail(std::string(kUsage));
}

tools::ToolResult aliasListResult(std::span<const Alias> stored) {
  if (stored.empty()) return tools::ToolResult::okCopy(kNoAliases);
  std::string listing;
  for (const Alias& alias : stored) {
    if (!listing.empty()) listing += '\n';
    listing += text::padEnd(alias.name, kListedNameWidth);
    listing += " → ";
    listing += alias.command;
  }
  return tools::ToolResult::okCopy(std::move(listing));
}

}  // namespace quorvix::engine
