#pragma once

// The computed parts of the result area: the key/value table, the
// highlighted text, the sanitised Markdown, the windows of a body and the
// Markdown copy. Pure functions of their input, so the page draws exactly
// what these answer.

#include <string>
#include <string_view>

#include "ui/highlight_output.h"
#include "ui/html_lines.h"
#include "ui/key_value_table.h"
#include "ui/markdown_html.h"

namespace quorvix::ui {

// "## <tool name or Result>\n```\n<output>\n```".
std::string markdownCopyText(std::string_view toolName, std::string_view output);

}  // namespace quorvix::ui
