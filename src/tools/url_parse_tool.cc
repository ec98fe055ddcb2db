#include "tools/url_parse_tool.h"

#include <string>
#include <vector>

#include "text/trim.h"
#include "text/utf16.h"
#include "tools/labelled_lines.h"
#include "url/form_urlencoded.h"
#include "url/url.h"

namespace quorvix::tools {

namespace {

constexpr std::size_t kLabelWidth = 13;
constexpr std::size_t kParameterWidth = 12;

// ECMAScript line terminators: LF, CR, U+2028, U+2029.
std::size_t lineTerminatorLength(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == '\n' || c == '\r') return 1;
  if (c == '\xE2' && pos + 2 < text.size() && text[pos + 1] == '\x80' &&
      (text[pos + 2] == '\xA8' || text[pos + 2] == '\xA9')) {
    return 3;
  }
  return 0;
}

bool hasLineTerminator(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lineTerminatorLength(text, i) != 0) return true;
  }
  return false;
}

}  // namespace

ToolResult urlParseExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view trimmed = text::trim(input);
  const auto url = url::parseUrl(trimmed);
  if (!url) return ToolResult::fail("Invalid URL. Include protocol (https://...)");

  LabelledLines lines(kLabelWidth);
  lines.add("Protocol", url->scheme());
  lines.add("Host", url->hostname());
  if (url->portNumber()) lines.add("Port", url->port());
  lines.add("Path", url->pathname());
  if (const std::string search = url->search(); !search.empty()) lines.add("Query", search);
  if (const std::string hash = url->hash(); !hash.empty()) lines.add("Hash", hash);
  lines.add("Origin", url->origin());

  const std::vector<url::FormPair> pairs = url::parseFormUrlencoded(url->query().value_or(""));
  if (!pairs.empty()) {
    lines.addLine("");
    lines.addLine("Parameters:");
    for (const url::FormPair& pair : pairs) {
      lines.addLine("  " + text::padEnd(pair.name, kParameterWidth) + ' ' + pair.value);
    }
  }

  ToolResult result = ToolResult::ok(lines.take());
  result.copyValue = text::SharedText(std::string(trimmed));
  result.meta.emplace_back("params", std::to_string(pairs.size()));
  return result;
}

bool urlParseDetect(std::string_view text) {
  // `^https?:\/\/.+\..+`: after the scheme, on the first line, a full stop
  // with at least one character before it and one after it.
  std::string_view rest = text::trim(text);
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return false;
  }
  if (rest.size() < 3) return false;
  // The first full stop past the first character decides: a later one lies
  // after it on the same line or on a later line.
  const std::size_t dot = rest.find('.', 1);
  if (dot == std::string_view::npos || dot + 1 >= rest.size()) return false;
  if (lineTerminatorLength(rest, dot + 1) != 0) return false;
  return !hasLineTerminator(rest.substr(0, dot));
}

}  // namespace quorvix::tools
