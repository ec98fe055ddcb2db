/*
 * Swaps large texts in history records for short previews and files the whole texts in the payload
 * store under names the record keeps. One table of fields drives the check for large texts, the
 * move and the gathering of names, so the three agree on which texts can move. The gathered names
 * have the form that PayloadStore::keepOnly takes, and a name left out there loses its file.
 */
#include "data/history_payloads.h"

#include <expected>
#include <utility>
#include <vector>

#include "data/json_fields.h"
#include "text/utf8.h"

namespace quorvix::data {

namespace {

constexpr std::string_view kPayloadsKey = "payloads";

// Where each movable text sits in an entry record.
struct TextField {
  std::string_view name;
  bool inResult;
};
// "output" stands before "copyValue" so that its name is already known when an equal copy value is
// reached.
constexpr TextField kTextFields[] = {{"command", false}, {"output", true}, {"copyValue", true}};

// The field's value in an entry record, const or not as the record is.
template <typename Object>
auto* fieldValue(Object& entry, const TextField& field) {
  if (!field.inResult) return entry.find(field.name);
  auto* result = entry.find("result");
  // The null is given the type of `result` because both returns must deduce the same pointer type;
  // a bare nullptr would not compile.
  if (result == nullptr || !result->isObject()) return decltype(result){nullptr};
  return result->asObject().find(field.name);
}

bool isLargeText(const json::JsonValue* value) {
  return value != nullptr && value->isString() && value->asString().size() > kInlineTextLimit;
}

std::expected<void, std::string> moveEntryTexts(json::JsonObject& entry, PayloadStore& store) {
  json::JsonObject payloads;
  if (const json::JsonValue* existing = entry.find(kPayloadsKey);
      existing != nullptr && existing->isObject()) {
    // Starts from the names already recorded, since the set at the end replaces the whole object.
    // Without this, moving a new text would drop the name of one moved earlier.
    payloads = existing->asObject();
  }
  // A copy value is most often the output itself: it takes the output's
  // payload instead of hashing the same megabytes again. Texts are replaced
  // by their previews only once every field has been named.
  std::vector<std::pair<json::JsonValue*, std::string>> named;
  std::expected<void, std::string> outcome;
  for (const TextField& field : kTextFields) {
    json::JsonValue* value = fieldValue(entry, field);
    if (!isLargeText(value)) continue;
    std::string name;
    // An output and a copy value of the same 3000 bytes lead to one store call and two equal
    // names. If storing the output failed, it is not in `named`, and the copy value makes its own
    // attempt.
    for (const auto& [earlier, earlierName] : named) {
      if (earlier->asString() == value->asString()) name = earlierName;
    }
    if (name.empty()) {
      auto stored = store.store(value->asString());
      if (!stored) {
        // Keeps the first error and goes on, so one failed text does not hold back the entry's
        // other fields.
        if (outcome) outcome = std::unexpected(std::move(stored.error()));
        continue;
      }
      name = std::move(*stored);
    }
    payloads.set(std::string(field.name), name);
    named.emplace_back(value, std::move(name));
  }
  // The pointers lead into the entry, so they are used up before the entry itself gains or changes
  // its "payloads" member.
  for (const auto& [value, name] : named) *value = json::JsonValue(previewOf(value->asString()));
  if (!named.empty()) entry.set(std::string(kPayloadsKey), std::move(payloads));
  return outcome;
}

}  // namespace

std::string_view previewOf(std::string_view text) {
  return text::utf8Prefix(text, kPreviewBytes);
}

bool hasLargeInlineTexts(const json::JsonValue& history) {
  if (!history.isArray()) return false;
  for (const json::JsonValue& element : history.asArray()) {
    if (!element.isObject()) continue;
    for (const TextField& field : kTextFields) {
      if (isLargeText(fieldValue(element.asObject(), field))) return true;
    }
  }
  return false;
}

std::expected<void, std::string> moveLargeTexts(json::JsonValue& history, PayloadStore& store) {
  std::expected<void, std::string> outcome;
  if (!history.isArray()) return outcome;
  for (json::JsonValue& element : history.asArray()) {
    if (!element.isObject()) continue;
    // Entries that fail do not stop the later ones; a partly failed move still leaves a usable
    // list, with the failed texts inline.
    auto moved = moveEntryTexts(element.asObject(), store);
    if (!moved && outcome) outcome = std::move(moved);
  }
  return outcome;
}

std::set<std::string, std::less<>> payloadNames(const json::JsonValue& history) {
  std::set<std::string, std::less<>> names;
  if (!history.isArray()) return names;
  for (const json::JsonValue& element : history.asArray()) {
    if (!element.isObject()) continue;
    for (const TextField& field : kTextFields) {
      // Names shared between fields or entries fall together in the set, so a payload stays listed
      // as long as one record names it.
      std::string name = payloadOf(element.asObject(), field.name);
      if (!name.empty()) names.insert(std::move(name));
    }
  }
  return names;
}

std::string payloadOf(const json::JsonObject& entry, std::string_view field) {
  const json::JsonValue* payloads = entry.find(kPayloadsKey);
  if (payloads == nullptr || !payloads->isObject()) return {};
  const std::string* name = stringField(payloads->asObject(), field);
  // A hand-edited name of another form, such as "../x", reads as no payload and never becomes part
  // of a path.
  if (name == nullptr || !PayloadStore::isPayloadName(*name)) return {};
  return *name;
}

}  // namespace quorvix::data
