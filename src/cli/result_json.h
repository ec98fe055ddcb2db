#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/chain.h"
#include "tools/tool.h"

namespace quorvix::cli {

// The --json form of a result: success, output, error (failures), copyValue
// and meta (when set), toolId (when a tool answered), and for a chain the
// steps, each with its toolId, input and result.
std::string resultToJson(const tools::ToolResult& result, std::string_view toolId,
                         std::span<const engine::ChainStep> steps = {});

}  // namespace quorvix::cli
