#include "cli/result_json.h"

#include "json/json_writer.h"

namespace quorvix::cli {

namespace {

void appendMember(std::string& out, std::string_view key, std::string_view value) {
  out += ",\n  ";
  json::appendJsonString(out, key);
  out += ": ";
  json::appendJsonString(out, value);
}

}  // namespace

std::string resultToJson(const tools::ToolResult& result, std::string_view toolId) {
  std::string out;
  out.reserve(result.output.size() + (result.copyValue ? result.copyValue->size() : 0) + 256);
  out += result.success ? "{\n  \"success\": true" : "{\n  \"success\": false";
  appendMember(out, "output", result.output);
  if (!result.success) appendMember(out, "error", result.error);
  if (result.copyValue) appendMember(out, "copyValue", *result.copyValue);
  if (!result.meta.empty()) {
    out += ",\n  \"meta\": {";
    bool first = true;
    for (const auto& [key, value] : result.meta) {
      out += first ? "\n    " : ",\n    ";
      first = false;
      json::appendJsonString(out, key);
      out += ": ";
      json::appendJsonString(out, value);
    }
    out += "\n  }";
  }
  if (!toolId.empty()) appendMember(out, "toolId", toolId);
  out += "\n}";
  return out;
}

}  // namespace quorvix::cli
