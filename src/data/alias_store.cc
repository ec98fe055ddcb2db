/*
 * Converts between the JSON list of aliases in the data file and alias records. Listing is
 * answered from memory, while saving queues one step for the writer thread, which searches the
 * latest list, so queued saves of one name don't overwrite each other's view. Both results pass
 * through the same parser, so a save reports what a listing would.
 */
#include "data/alias_store.h"

#include <memory>

#include "data/json_fields.h"
#include "data/record_id.h"

namespace quorvix::data {

std::vector<engine::Alias> aliasesFromJson(const json::JsonValue* stored) {
  std::vector<engine::Alias> aliases;
  if (stored == nullptr || !stored->isArray()) return aliases;
  for (const json::JsonValue& element : stored->asArray()) {
    if (!element.isObject()) continue;
    const std::string* id = stringField(element.asObject(), "id");
    const std::string* name = stringField(element.asObject(), "name");
    const std::string* command = stringField(element.asObject(), "command");
    if (id && name && command) aliases.push_back({*id, *name, *command});
  }
  return aliases;
}

std::vector<engine::Alias> listAliases(const DataFile& file) {
  // The temporary pointer keeps the value alive until the call returns, and the result holds
  // copies.
  return aliasesFromJson(file.readKey(kAliasesKey).get());
}

void saveAlias(DataFile& file, platform::RandomSource& random, engine::AliasDefinition definition,
               AliasesDone done) {
  // Shared by the two callbacks: the update fills it, the completion empties it.
  auto written = std::make_shared<std::vector<engine::Alias>>();
  file.updateKey(
      std::string(kAliasesKey),
      [id = newRecordId(random), definition = std::move(definition),
       written](json::JsonValue& aliases) -> DataResult {
        if (aliases.isNull()) aliases = json::JsonArray();
        // Refused before anything is modified, since a failing update must leave the value as
        // found.
        if (!aliases.isArray()) return std::unexpected(std::string("the aliases are not a list"));
        json::JsonArray& list = aliases.asArray();
        bool replaced = false;
        for (json::JsonValue& element : list) {
          if (!element.isObject()) continue;
          const std::string* name = stringField(element.asObject(), "name");
          if (name == nullptr || *name != definition.name) continue;
          // Other members of the record stay untouched; the new id goes unused.
          element.asObject().set("command", definition.command);
          replaced = true;
          break;
        }
        if (!replaced) {
          json::JsonObject alias;
          alias.set("id", id);
          alias.set("name", definition.name);
          alias.set("command", definition.command);
          list.emplace_back(std::move(alias));
        }
        *written = aliasesFromJson(&aliases);
        return {};
      },
      [written, done = std::move(done)](DataResult saved) {
        if (!done) return;
        // After a failed disk write the alias may still be set in memory.
        if (!saved) {
          done(std::unexpected(std::move(saved.error())));
        } else {
          done(std::move(*written));
        }
      });
}

}  // namespace quorvix::data
