/*
 * Keeps the run history as a JSON list in the data file and converts between its records and
 * entries. A new run is prepended inside an update callback, while listing decodes records one at
 * a time and shortens long texts. A whole command is fetched on request from the entry, its
 * current record or a payload. A listed entry is a snapshot, so its id is what finds the record
 * again after the list has changed.
 */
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

// Text of 2048 bytes comes back whole; 2049 bytes come back as a preview of at most 1024. The
// result is a view into `text` and must not outlive it.
std::string_view listedText(std::string_view text) {
  return text.size() > kInlineTextLimit ? previewOf(text) : text;
}

std::optional<HistoryEntry> entryFromJson(const json::JsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const json::JsonObject& object = value.asObject();
  const std::string* id = stringField(object, "id");
  const auto timestamp = integerField(object, "timestamp");
  const std::string* command = stringField(object, "command");
  const std::string* toolId = stringField(object, "toolId");
  const json::JsonValue* result = object.find("result");
  // One missing or mistyped field rejects the whole record, so the dereferences below need no
  // further checks.
  if (!id || !timestamp || !command || !toolId || !result) return std::nullopt;
  auto toolResult = toolResultFromJson(*result, listedText);
  if (!toolResult) return std::nullopt;
  std::string payload = payloadOf(object, "command");
  // A 5000-byte command without a payload name sets `cut`, telling readWholeCommand to go back to
  // the record. With a payload name `cut` stays false, because the name alone is enough to find
  // the text.
  const bool cut = payload.empty() && command->size() > kInlineTextLimit;
  return HistoryEntry{*id,
                      *timestamp,
                      text::SharedText(listedText(*command)),
                      *toolId,
                      std::move(*toolResult),
                      std::move(payload),
                      cut};
}

// The record of the entry with `id`, in a history that holds it.
const json::JsonObject* recordOf(const json::JsonValue& history, std::string_view id) {
  // The pointer returned leads into `history`, so the caller must keep that value alive while
  // using it.
  if (!history.isArray()) return nullptr;
  for (const json::JsonValue& element : history.asArray()) {
    if (!element.isObject()) continue;
    const std::string* elementId = stringField(element.asObject(), "id");
    if (elementId != nullptr && *elementId == id) return &element.asObject();
  }
  return nullptr;
}

}  // namespace

void addHistoryEntry(DataFile& file, const tools::ToolEnv& env, HistoryRun run, DataDone done) {
  // The id and the time are fixed here, before the update is handed over, so they describe the
  // moment of recording and not that of the save.
  HistoryEntry entry{newRecordId(env.random), env.clock.nowMs(), std::move(run.command),
                     std::move(run.toolId), std::move(run.result)};
  file.updateKey(
      std::string(kHistoryKey),
      [entry = std::move(entry)](json::JsonValue& history) -> DataResult {
        if (history.isNull()) history = json::JsonArray();
        if (!history.isArray()) return std::unexpected(std::string("the history is not a list"));
        json::JsonArray& list = history.asArray();
        list.insert(list.begin(), entryToJson(entry));
        // Runs after the insertion, so a full list of 200 grows to 201 and loses its last, oldest
        // record. A longer hand-edited list is cut to 200 as well.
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
    // Tested before decoding, so a limit of 0 gives an empty list. Skipped records do not count
    // towards the limit.
    if (entries.size() == limit) break;
    if (auto entry = entryFromJson(element)) entries.push_back(std::move(*entry));
  }
  return entries;
}

void clearHistory(DataFile& file, DataDone done) {
  file.writeKey(std::string(kHistoryKey), json::JsonArray(), std::move(done));
}

void readWholeCommand(DataFile& file, const HistoryEntry& entry, CommandDone done) {
  std::string payload = entry.commandPayload;
  // `done` is called without a check for an empty function, so the caller must supply one.
  if (payload.empty() && !entry.commandCut) return done(entry.command.str());
  if (payload.empty()) {
    // The record held the whole command when listed; a save since may have
    // moved it out.
    const KeyValue history = file.readKey(kHistoryKey);
    const json::JsonObject* record = history ? recordOf(*history, entry.id) : nullptr;
    if (record == nullptr) {
      return done(std::unexpected(std::string("the entry has left the history")));
    }
    // The payload name is looked up before the inline text: once a save has moved the command out,
    // the record's "command" is just a preview and would pass for the whole.
    payload = payloadOf(*record, "command");
    if (payload.empty()) {
      const std::string* command = stringField(*record, "command");
      if (command == nullptr) return done(std::unexpected(std::string("the entry has no command")));
      return done(*command);
    }
  }
  file.readPayload(std::move(payload), std::move(done));
}

}  // namespace quorvix::data
