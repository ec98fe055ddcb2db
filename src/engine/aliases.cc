#include "engine/aliases.h"

#include <array>
#include <utility>

namespace quorvix::engine {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kShortAliases = {{
    {"jd", "jwt"},
    {"b64", "base64"},
    {"jf", "json"},
    {"ep", "epoch"},
    {"ue", "url"},
    {"re", "regex"},
    {"h", "hash"},
    {"yj", "yamljson"},
    {"cf", "curl-fetch"},
    {"ca", "curl-axios"},
    {"he", "html-escape"},
    {"sq", "sql"},
    {"cr", "cron"},
    {"df", "diff"},
    {"uid", "uuid"},
}};

}  // namespace

std::optional<std::string_view> shortAliasTarget(std::string_view name) {
  for (const auto& [alias, toolId] : kShortAliases) {
    if (alias == name) return toolId;
  }
  return std::nullopt;
}

}  // namespace quorvix::engine
