#pragma once

// Where the desktop app keeps its log and finds what ships beside it.

#include <expected>
#include <string>
#include <string_view>

#include "data/data_file_path.h"

namespace quorvix::shell {

inline constexpr std::string_view kLogFileName = "quorvix.log";

// $XDG_STATE_HOME/ai.quorvix.mac, where an unset, empty or relative
// XDG_STATE_HOME stands for ~/.local/state. Fails without a home.
std::expected<std::string, std::string> logDirectory(const data::EnvironmentLookup& environment);

// The folder of the files installed beside the program: a program at
// PREFIX/bin/quorvix finds them in PREFIX/lib/ai.quorvix.mac.
std::string resourceDirectory(std::string_view programPath);

// The running program's own file, or nothing when the system will not say.
std::string runningProgramPath();

}  // namespace quorvix::shell
