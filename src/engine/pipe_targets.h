#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvix::engine {

// The tools offered to continue with after `toolId` answered `copyText`: the
// fixed follow-ups of that tool, with the tool that detects the text put
// first when it is not among them already (it may be `toolId` itself).
std::vector<std::string> getPipeTargets(std::string_view toolId, std::string_view copyText);

}  // namespace quorvix::engine
