/*
 * Keeps a list of tool ids in the data file: toggling edits the list inside an update callback and
 * reports through a second callback, while listing reads the key and treats a missing or non-list
 * value as empty.
 */
#include "data/favorites.h"

#include <algorithm>
#include <memory>

namespace quorvix::data {

void toggleFavorite(DataFile& file, std::string toolId, ToggleDone done) {
  // Shared by both callbacks: the update sets it and the completion reads it.
  auto added = std::make_shared<bool>(false);
  file.updateKey(
      std::string(kFavoritesKey),
      [toolId = std::move(toolId), added](json::JsonValue& favorites) -> DataResult {
        if (favorites.isNull()) favorites = json::JsonArray();
        if (!favorites.isArray())
          return std::unexpected(std::string("the favorites are not a list"));
        json::JsonArray& list = favorites.asArray();
        // Only the first match is erased, so a hand-edited ["a","b","a"] toggled with "a" becomes
        // ["b","a"] and `done` receives false although one "a" remains.
        const auto found = std::find_if(list.begin(), list.end(), [&](const json::JsonValue& id) {
          return id.isString() && id.asString() == toolId;
        });
        *added = found == list.end();
        if (*added) {
          list.emplace_back(toolId);
        } else {
          list.erase(found);
        }
        return {};
      },
      [added, done = std::move(done)](DataResult saved) {
        if (!done) return;
        if (!saved) {
          done(std::unexpected(std::move(saved.error())));
        } else {
          done(*added);
        }
      });
}

std::vector<std::string> listFavorites(const DataFile& file) {
  std::vector<std::string> ids;
  const KeyValue favorites = file.readKey(kFavoritesKey);
  if (!favorites || !favorites->isArray()) return ids;
  for (const json::JsonValue& id : favorites->asArray()) {
    if (id.isString()) ids.push_back(id.asString());
  }
  return ids;
}

}  // namespace quorvix::data
