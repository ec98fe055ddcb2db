/*
 * Reads a line that starts with "/" into a tool or alias command id and its argument. The parser
 * measures the name and the gap after it code point by code point, refuses an argument with a line
 * terminator, then looks the lower-cased name up. An empty answer lets interpretLine go on to read
 * the line as a chain or plain line.
 */
#include "engine/slash_command.h"

#include <array>
#include <utility>

#include "text/lower_case.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace quorvix::engine {

namespace {

// Names must be lower case, as the typed name is lowered before the comparison, and each id must
// be one getTool knows, or interpretLine passes the command over.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kSlashNames = {{
    {"jwt", "jwt"},          {"b64", "base64"},        {"base64", "base64"},
    {"json", "json"},        {"epoch", "epoch"},       {"now", "epoch"},
    {"url", "url"},          {"regex", "regex"},       {"hash", "hash"},
    {"yaml", "yamljson"},    {"fetch", "curl-fetch"},  {"axios", "curl-axios"},
    {"uuid", "uuid"},        {"html", "html-escape"},  {"sql", "sql"},
    {"cron", "cron"},        {"diff", "diff"},         {"color", "color"},
    {"hex", "color"},        {"rgb", "color"},         {"jsondiff", "jsondiff"},
    {"jwtgen", "jwtgen"},    {"tz", "timezone"},       {"timezone", "timezone"},
    {"csv", "csvjson"},      {"xml", "xmljson"},       {"md", "markdown"},
    {"markdown", "markdown"}, {"urlparse", "urlparse"}, {"parse", "urlparse"},
}};

// Returns the position of the first code point whose white-space state differs from `spaces`, or
// the text's size; `pos` must stand at the start of a code point.
std::size_t skipWhile(std::string_view text, std::size_t pos, bool spaces) {
  while (pos < text.size()) {
    const auto [codePoint, length] = text::decodeUtf8(text, pos);
    if (text::isTrimmable(codePoint) != spaces) break;
    pos += length;
  }
  return pos;
}

bool holdsLineTerminator(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [codePoint, length] = text::decodeUtf8(text, pos);
    if (text::isLineTerminator(codePoint)) return true;
    pos += length;
  }
  return false;
}

}  // namespace

// The rule is the pattern /^\/(\S+)\s*(.*)?$/: the name is the whole run of
// non-white-space, and since "." stops at line terminators and "$" is the end
// of the text, an argument that spans lines makes the line no command.
std::optional<SlashCommand> parseSlashCommand(std::string_view line) {
  if (!line.starts_with('/')) return std::nullopt;
  const std::size_t nameEnd = skipWhile(line, 1, false);
  if (nameEnd == 1) return std::nullopt;
  const std::string_view rest = line.substr(skipWhile(line, nameEnd, true));
  // Tested before trimming, so a line break after the argument also makes the line no command.
  if (holdsLineTerminator(rest)) return std::nullopt;

  const std::string name = text::toLowerCase(line.substr(1, nameEnd - 1));
  const std::string arg(text::trim(rest));
  if (name == "alias") return SlashCommand{std::string(kAliasCommandId), arg};
  // Text after the name is dropped here.
  if (name == "aliases") return SlashCommand{std::string(kAliasesCommandId), ""};
  for (const auto& [slashName, toolId] : kSlashNames) {
    if (slashName == name) return SlashCommand{std::string(toolId), arg};
  }
  return std::nullopt;
}

}  // namespace quorvix::engine
