#pragma once

#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::cli {

// The --json form of a result: success, output, error (failures), copyValue
// and meta (when set), toolId (when a tool answered).
std::string resultToJson(const tools::ToolResult& result, std::string_view toolId);

}  // namespace quorvix::cli
