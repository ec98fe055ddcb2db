#pragma once

// A tool result as a history entry keeps it: success, output, and error,
// copyValue and meta only when set.

#include <optional>

#include "json/json_value.h"
#include "tools/tool.h"

namespace quorvix::data {

json::JsonValue toolResultToJson(const tools::ToolResult& result);
// Nothing when `success` or `output` is missing; meta values that are not
// text are left out.
std::optional<tools::ToolResult> toolResultFromJson(const json::JsonValue& value);

}  // namespace quorvix::data
