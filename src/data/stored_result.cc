#include "data/stored_result.h"

#include "data/json_fields.h"

namespace quorvix::data {

json::JsonValue toolResultToJson(const tools::ToolResult& result) {
  json::JsonObject object;
  object.set("success", result.success);
  object.set("output", json::JsonValue(result.output.view()));
  if (!result.error.empty()) object.set("error", result.error);
  if (result.copyValue) object.set("copyValue", json::JsonValue(result.copyValue->view()));
  if (!result.meta.empty()) {
    json::JsonObject meta;
    for (const auto& [key, value] : result.meta) meta.set(key, value);
    object.set("meta", std::move(meta));
  }
  return object;
}

std::optional<tools::ToolResult> toolResultFromJson(const json::JsonValue& value, TextCut cut) {
  const auto kept = [cut](const std::string& text) {
    return text::SharedText(cut != nullptr ? cut(text) : std::string_view(text));
  };
  if (!value.isObject()) return std::nullopt;
  const json::JsonObject& object = value.asObject();
  const auto success = boolField(object, "success");
  const std::string* output = stringField(object, "output");
  if (!success || output == nullptr) return std::nullopt;

  tools::ToolResult result;
  result.success = *success;
  result.output = kept(*output);
  if (const std::string* error = stringField(object, "error")) result.error = *error;
  if (const std::string* copy = stringField(object, "copyValue")) {
    result.copyValue = kept(*copy);
  }
  if (const json::JsonValue* meta = object.find("meta"); meta != nullptr && meta->isObject()) {
    for (const json::JsonMember& member : meta->asObject()) {
      if (member.value.isString()) result.meta.emplace_back(member.key, member.value.asString());
    }
  }
  return result;
}

}  // namespace quorvix::data
