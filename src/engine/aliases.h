#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvix::engine {

// Alias name to command text; names are looked up exactly, case-sensitively.
using AliasMap = std::map<std::string, std::string, std::less<>>;

// The fixed short aliases (jd, b64, ...): lower-case name to tool id.
std::optional<std::string_view> shortAliasTarget(std::string_view name);

}  // namespace quorvix::engine
