#pragma once

// The time tools: epoch (timestamps and dates in six forms), timezone (one
// instant in fifteen zones) and cron (a five-field expression explained).

#include <optional>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult epochExecute(std::string_view input, const ToolEnv& env);
// 10 to 13 digits, or the start of an ISO 8601 date-time (yyyy-mm-ddThh:mm).
bool epochDetect(std::string_view text);

ToolResult timezoneExecute(std::string_view input, const ToolEnv& env);

ToolResult cronExecute(std::string_view input, const ToolEnv& env);
// Exactly five fields of digits and * / , - separated by white space.
bool cronDetect(std::string_view text);
std::optional<std::string> cronExplain(std::string_view input);

}  // namespace quorvix::tools
