#pragma once

// A tool result as a history entry keeps it: success, output, and error,
// copyValue and meta only when set.

#include <optional>
#include <string_view>

#include "json/json_value.h"
#include "tools/tool.h"

namespace quorvix::data {

json::JsonValue toolResultToJson(const tools::ToolResult& result);

// What is kept of a stored text; the whole text when there is no cut.
using TextCut = std::string_view (*)(std::string_view text);

// Nothing when `success` or `output` is missing; meta values that are not
// text are left out. The output and copy value are kept as `cut` leaves
// them, so that megabytes are never copied only to be cut.
std::optional<tools::ToolResult> toolResultFromJson(const json::JsonValue& value,
                                                    TextCut cut = nullptr);

}  // namespace quorvix::data
