#pragma once

// The markdown tool (Markdown Preview): twelve regular-expression
// substitutions that turn Markdown into HTML for the view to render.

#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult markdownExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
