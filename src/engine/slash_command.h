#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvix::engine {

inline constexpr std::string_view kAliasCommandId = "__alias";
inline constexpr std::string_view kAliasesCommandId = "__aliases";

struct SlashCommand {
  std::string id;   // a tool id, kAliasCommandId or kAliasesCommandId
  std::string arg;  // trimmed; empty when none was given
};

// "/name argument": the name a run of non-white-space characters, the
// argument one line. Unknown names answer nothing.
std::optional<SlashCommand> parseSlashCommand(std::string_view line);

}  // namespace quorvix::engine
