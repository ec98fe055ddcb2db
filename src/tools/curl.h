#pragma once

// The cURL converters: a cURL command line in, a JavaScript snippet that
// makes the same request out, written for the fetch function or for Axios.

#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

bool curlFetchDetect(std::string_view text);
ToolResult curlFetchExecute(std::string_view input, const ToolEnv& env);
ToolResult curlAxiosExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
