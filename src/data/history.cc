#include "data/history.h"

#include <optional>

#include "data/history_payloads.h"
#include "data/json_fields.h"
#include "data/record_id.h"
#include "data/stored_result.h"

namespace quorvix::data {

namespace {

json::JsonValue entryToJson(const HistoryEntry& entry) {
  json::JsonObject object;
  object.set("id", entry.id);
  object.set("timestamp", integerValue(entry.timestamp));
  object.set("command", json::JsonValue(entry.command.view()));
  object.set("toolId", entry.toolId);
  object.set("result", toolResultToJson(entry.result));
  return object;
}

std::optional<HistoryEntry> entryFromJson(const json::JsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const json::JsonObject& object = value.asObject();
  const std::string* id = stringField(object, "id");
  const auto timestamp = integerField(object, "timestamp");
  const std::string* command = stringField(object, "command");
  const std::string* toolId = stringField(object, "toolId");
  const json::JsonValue* result = object.find("result");
  if (!id || !timestamp || !command || !toolId || !result) return std::nullopt;
  auto toolResult = toolResultFromJson(*result);
  if (!toolResult) return std::nullopt;
  return HistoryEntry{*id,     *timestamp,           text::SharedText(*command),
                      *toolId, std::move(*toolResult), payloadOf(object, "command")};
}

}  // namespace

void addHistoryEntry(DataFile& file, const tools::ToolEnv& env, HistoryRun run, DataDone done) {
  HistoryEntry entry{newRecordId(env.random), env.clock.nowMs(), std::move(run.command),
                     std::move(run.toolId), std::move(run.result)};
  file.updateKey(
      std::string(kHistoryKey),
      [entry = std::move(entry)](json::JsonValue& history) -> DataResult {
        if (history.isNull()) history = json::JsonArray();
        if (!history.isArray()) return std::unexpected(std::string("the history is not a list"));
        json::JsonArray& list = history.asArray();
        list.insert(list.begin(), entryToJson(entry));
        if (list.size() > kHistoryLimit) list.erase(list.begin() + kHistoryLimit, list.end());
        return {};
      },
      std::move(done));
}

std::vector<HistoryEntry> listHistory(const DataFile& file, std::size_t limit) {
  std::vector<HistoryEntry> entries;
  const KeyValue history = file.readKey(kHistoryKey);
  if (!history || !history->isArray()) return entries;
  for (const json::JsonValue& element : history->asArray()) {
    if (entries.size() == limit) break;
    if (auto entry = entryFromJson(element)) entries.push_back(std::move(*entry));
  }
  return entries;
}

void clearHistory(DataFile& file, DataDone done) {
  file.writeKey(std::string(kHistoryKey), json::JsonArray(), std::move(done));
}

void readWholeCommand(DataFile& file, const HistoryEntry& entry, CommandDone done) {
  if (entry.commandPayload.empty()) return done(entry.command.str());
  file.readPayload(entry.commandPayload, std::move(done));
}

}  // namespace quorvix::data
