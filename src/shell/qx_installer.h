#pragma once

// Puts the `qx` command-line tool that ships beside the app onto the
// user's command path, once: the first candidate that already exists (any
// file at all) counts as the installed tool and is never replaced. Every
// file-system failure is swallowed; the one trace is the log line on
// success.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::shell {

inline constexpr std::string_view kInstalledQxMessage = "Installed qx CLI to ";

// "/usr/local/bin/qx", then HOME + "/.local/bin/qx" (an unset HOME counts
// as empty).
std::vector<std::string> qxCandidates(const std::optional<std::string>& home);

// Installs `resourceDir`/qx at the first candidate that takes it and
// answers where, or nothing when nothing was copied. `log` receives the
// success line.
std::optional<std::string> installQx(const std::string& resourceDir,
                                     const std::vector<std::string>& candidates,
                                     const std::function<void(std::string_view)>& log);

}  // namespace quorvix::shell
