#pragma once

// The data converters: yamljson and csvjson pick their direction from the
// input; xmljson reads XML only. The formats themselves live in yaml_json,
// csv_json and xml_json.

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult yamlJsonExecute(std::string_view input, const ToolEnv& env);
ToolResult csvJsonExecute(std::string_view input, const ToolEnv& env);
ToolResult xmlJsonExecute(std::string_view input, const ToolEnv& env);

// The most output (in bytes) that a conversion may give: some inputs make
// far more text than they take (deep nesting, wide CSV headers over short
// rows), and the result has to fit in memory, on screen and on the
// clipboard.
inline constexpr std::size_t kMaxConvertedSize = std::size_t{1} << 30;

// The failure of a conversion whose output would pass `limit` bytes.
std::string outputTooLarge(std::size_t limit);

// "<?xml", or "<" followed by an ASCII letter.
bool xmlJsonDetect(std::string_view text);

}  // namespace quorvix::tools
