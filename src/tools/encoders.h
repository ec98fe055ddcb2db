#pragma once

// The encoders: base64, url (percent-encoding) and html-escape.
// Each picks its direction by itself.

#include <optional>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult base64Execute(std::string_view input, const ToolEnv& env);
ToolResult base64Write(std::string_view input, const ToolEnv& env, OutputSink& sink);
bool base64Detect(std::string_view text);
std::optional<std::string> base64Explain(std::string_view input);

ToolResult urlExecute(std::string_view input, const ToolEnv& env);
bool urlDetect(std::string_view text);

ToolResult htmlEscapeExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
