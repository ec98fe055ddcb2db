#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/standard_streams.h"
#include "data/disk_interface.h"
#include "tools/tool.h"

namespace quorvix::cli {

enum ExitCode : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// Where qx finds the user's aliases: the launcher's data file, or why there
// is none.
struct QxData {
  std::expected<std::string, std::string> path;
  std::shared_ptr<data::DiskInterface> disk;
};

// The whole of qx: arguments in, exit status out. The data file is read only
// for a line that may name an alias, and opened for writing only by /alias.
int runQx(std::span<const std::string_view> args, StandardStreams& io, const tools::ToolEnv& env,
          const QxData& data);

}  // namespace quorvix::cli
