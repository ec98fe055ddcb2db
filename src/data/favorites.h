#pragma once

// The favourite tools under the key `favorites`: tool ids in the order they
// were starred.

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"

namespace quorvix::data {

inline constexpr std::string_view kFavoritesKey = "favorites";

using ToggleDone = std::function<void(std::expected<bool, std::string>)>;

// Removes the first equal id, or appends the id when there is none; `done`
// receives true when it was appended. Ids are not checked against the tools.
void toggleFavorite(DataFile& file, std::string toolId, ToggleDone done = {});

// The stored ids; elements that are not text are skipped.
std::vector<std::string> listFavorites(const DataFile& file);

}  // namespace quorvix::data
