#include "engine/aliases.h"

#include <array>

namespace quorvix::engine {

namespace {

constexpr std::size_t kShortAliasCount = 15;

// The short aliases come first; the rest resolve only through the alias map.
constexpr std::array<AliasPair, 19> kBuiltinAliases = {{
    {"jd", "jwt"},        {"b64", "base64"},    {"jf", "json"},        {"ep", "epoch"},
    {"ue", "url"},        {"re", "regex"},      {"h", "hash"},         {"yj", "yamljson"},
    {"cf", "curl-fetch"}, {"ca", "curl-axios"}, {"he", "html-escape"}, {"sq", "sql"},
    {"cr", "cron"},       {"df", "diff"},       {"uid", "uuid"},       {"qx", "epoch"},
    {"t", "epoch"},       {"j", "json"},        {"u", "url"},
}};

}  // namespace

std::optional<std::string_view> shortAliasTarget(std::string_view name) {
  for (std::size_t i = 0; i < kShortAliasCount; ++i) {
    if (kBuiltinAliases[i].first == name) return kBuiltinAliases[i].second;
  }
  return std::nullopt;
}

std::span<const AliasPair> builtinAliases() {
  return kBuiltinAliases;
}

AliasMap buildAliasMap(std::span<const Alias> stored) {
  AliasMap map;
  for (const auto& [name, command] : kBuiltinAliases) map.emplace(name, command);
  for (const Alias& alias : stored) map.insert_or_assign(alias.name, alias.command);
  return map;
}

}  // namespace quorvix::engine
