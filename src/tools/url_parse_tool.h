#pragma once

// The urlparse tool: an absolute URL broken into labelled lines, with the
// pairs of its query.

#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult urlParseExecute(std::string_view input, const ToolEnv& env);
// An http or https address with a full stop in its first line.
bool urlParseDetect(std::string_view text);

}  // namespace quorvix::tools
