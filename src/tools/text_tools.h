#pragma once

// The text tools regex (Regex Tester) and diff (Diff Checker). The other two
// tools of the family have pairs of their own: sql_formatter.h and
// markdown.h.

#include <optional>
#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

// "/pattern/flags text" or "pattern|||text": every match of the pattern in
// the text, numbered, with the groups each captured.
ToolResult regexExecute(std::string_view input, const ToolEnv& env);
// "/pattern/flags" followed by white space and the text to test.
bool regexDetect(std::string_view text);
// The pattern and flags of a "/pattern/flags" at the start of the input.
std::optional<std::string> regexExplain(std::string_view input);

// Two texts separated by "|||" or "---SPLIT---", compared line by line at
// equal positions.
ToolResult diffExecute(std::string_view input, const ToolEnv& env);

}  // namespace quorvix::tools
