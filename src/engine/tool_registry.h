#pragma once

// The 23 tools in their fixed order. The order decides which detector is
// asked first and how equal search scores are ranked.

#include <span>
#include <string_view>
#include <vector>

#include "tools/tool.h"

namespace quorvix::engine {

using tools::Tool;

std::span<const Tool> listTools();
const Tool* getTool(std::string_view id);

// The first tool in registry order whose detector accepts the text; the text
// may be untrimmed, since every detector trims for itself.
const Tool* detectTool(std::string_view text);

// Tools matching the term, best first; equal scores keep registry order.
std::vector<const Tool*> searchTools(std::string_view term);

}  // namespace quorvix::engine
