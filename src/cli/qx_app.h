#pragma once

#include <span>
#include <string_view>

#include "cli/standard_streams.h"
#include "tools/tool.h"

namespace quorvix::cli {

enum ExitCode : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// The whole of qx: arguments in, exit status out.
int runQx(std::span<const std::string_view> args, StandardStreams& io, const tools::ToolEnv& env);

}  // namespace quorvix::cli
