/*
 * Declares the entry points for formatting, detecting and explaining one JSON document, and for
 * comparing two documents passed as a single input.
 */
#pragma once

// The json formatter and jsondiff.

#include <optional>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult jsonExecute(std::string_view input, const ToolEnv& env);
bool jsonDetect(std::string_view text);
std::optional<std::string> jsonExplain(std::string_view input);

ToolResult jsonDiffExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
