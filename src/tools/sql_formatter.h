#pragma once

// The sql tool (SQL Formatter): one line per clause, each beginning at an
// upper-cased keyword. There is no lexer: keywords inside strings and
// identifiers that are whole words are broken at too.

#include <string>
#include <string_view>

#include "tools/tool.h"

namespace quorvix::tools {

ToolResult sqlExecute(std::string_view input, const ToolEnv& env);

std::string formatSql(std::string_view input);

}  // namespace quorvix::tools
