// The urlparse tool: an absolute URL broken into labelled lines, with the
// pairs of its query.

#include <string>
#include <vector>

#include "text/trim.h"
#include "text/utf16.h"
#include "tools/encoders.h"
#include "url/form_urlencoded.h"
#include "url/url.h"

namespace quorvix::tools {

namespace {

constexpr std::size_t kLabelWidth = 13;
constexpr std::size_t kParameterWidth = 12;

std::string labelled(std::string_view label, std::string_view value) {
  return text::padEnd(label, kLabelWidth) + std::string(value);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

ToolResult urlParseExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view trimmed = text::trim(input);
  const auto url = url::parseUrl(trimmed);
  if (!url) return ToolResult::fail("Invalid URL. Include protocol (https://...)");

  std::vector<std::string> lines;
  lines.push_back(labelled("Protocol", url->scheme()));
  lines.push_back(labelled("Host", url->hostname()));
  if (url->portNumber()) lines.push_back(labelled("Port", url->port()));
  lines.push_back(labelled("Path", url->pathname()));
  if (const std::string search = url->search(); !search.empty()) {
    lines.push_back(labelled("Query", search));
  }
  if (const std::string hash = url->hash(); !hash.empty()) lines.push_back(labelled("Hash", hash));
  lines.push_back(labelled("Origin", url->origin()));

  const std::vector<url::FormPair> pairs = url::parseFormUrlencoded(url->query().value_or(""));
  if (!pairs.empty()) {
    lines.emplace_back();
    lines.emplace_back("Parameters:");
    for (const url::FormPair& pair : pairs) {
      lines.push_back("  " + text::padEnd(pair.name, kParameterWidth) + ' ' + pair.value);
    }
  }

  ToolResult result = ToolResult::ok(joinLines(lines));
  result.copyValue = text::SharedText(std::string(trimmed));
  result.meta.emplace_back("params", std::to_string(pairs.size()));
  return result;
}

}  // namespace quorvix::tools
