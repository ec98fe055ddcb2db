#pragma once

// The slash commands /alias name = command and /aliases: reading the
// argument and the texts they answer. Storing the aliases is the data
// layer's; installing them is setAliasMap's.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/aliases.h"
#include "tools/tool.h"

namespace quorvix::engine {

struct AliasDefinition {
  std::string name;
  std::string command;

  friend bool operator==(const AliasDefinition&, const AliasDefinition&) = default;
};

// The argument of /alias, read as the pattern /^(\S+)\s*=\s*(.+)$/ reads
// it: the name is as long as the rest still matches, so "p=q=r" names p=q
// and "x = y = z" gives x the command "y = z".
std::optional<AliasDefinition> parseAliasDefinition(std::string_view argument);

// "Alias created: jd → jwt", copying the name; a replacement answers the same.
tools::ToolResult aliasCreatedResult(const AliasDefinition& definition);
tools::ToolResult aliasUsageResult();
// The stored aliases, one per line, names padded to 10 characters; built-in
// aliases are never listed.
tools::ToolResult aliasListResult(std::span<const Alias> stored);

}  // namespace quorvix::engine
