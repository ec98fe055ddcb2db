#pragma once

// The user's aliases under the key `aliases`, in the order they were
// created. Installing them in the engine (buildAliasMap, setAliasMap) is
// left to the caller's thread.

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "engine/alias_commands.h"
#include "engine/aliases.h"
#include "json/json_value.h"
#include "platform/random_source.h"

namespace quorvix::data {

inline constexpr std::string_view kAliasesKey = "aliases";

using AliasesDone = std::function<void(std::expected<std::vector<engine::Alias>, std::string>)>;

// The stored aliases of a value read under `aliases`; records that are not
// aliases are skipped, and a value that is not a list reads as none.
std::vector<engine::Alias> aliasesFromJson(const json::JsonValue* stored);

std::vector<engine::Alias> listAliases(const DataFile& file);

// Replaces the command of the alias with exactly this name (keeping its id
// and place) or appends a new alias; `done` receives the list as written.
void saveAlias(DataFile& file, platform::RandomSource& random, engine::AliasDefinition definition,
               AliasesDone done);

}  // namespace quorvix::data
