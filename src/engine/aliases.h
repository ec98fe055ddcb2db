#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvix::engine {

// Alias name to command text; names are looked up exactly, case-sensitively.
using AliasMap = std::map<std::string, std::string, std::less<>>;

// One alias the user defined with /alias. The command is used as a tool id.
struct Alias {
  std::string id;  // a random version 4 UUID, kept when the command changes
  std::string name;
  std::string command;

  friend bool operator==(const Alias&, const Alias&) = default;
};

using AliasPair = std::pair<std::string_view, std::string_view>;

// The fixed short aliases (jd, b64, ...): lower-case name to tool id.
std::optional<std::string_view> shortAliasTarget(std::string_view name);

// Every built-in alias: the short aliases and the few that only apply once
// the alias map is loaded (qx, t, j, u).
std::span<const AliasPair> builtinAliases();

// The alias map the engine consults: the built-in aliases, then the stored
// ones in stored order, so a stored alias replaces a built-in one of the
// same name and a later stored alias an earlier one.
AliasMap buildAliasMap(std::span<const Alias> stored);

}  // namespace quorvix::engine
