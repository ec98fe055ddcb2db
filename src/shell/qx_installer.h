#pragma once

// Puts the `qx` command-line tool that ships beside the app onto the
// user's command path, once: the first candidate that already exists (any
// file at all) counts as the installed tool and is never replaced. Every
// file-system failure is swallowed; the one trace is the log line on
// success. A qx that a package put on the command path (in /usr/bin, say)
// leaves nothing to do, and a log line says where it was found.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::shell {

inline constexpr std::string_view kInstalledQxMessage = "Installed qx CLI to ";
inline constexpr std::string_view kQxOnPathMessage = "qx CLI already on the command path at ";

// "/usr/local/bin/qx", then HOME + "/.local/bin/qx" (an unset HOME counts
// as empty).
std::vector<std::string> qxCandidates(const std::optional<std::string>& home);

// Installs `resourceDir`/qx at the first candidate that takes it and
// answers where, or nothing when nothing was copied. `log` receives the
// success line. `commandPath` is the value of PATH: an executable qx in one
// of its folders, other than at a candidate, stops the installation first.
std::optional<std::string> installQx(const std::string& resourceDir,
                                     const std::vector<std::string>& candidates,
                                     const std::function<void(std::string_view)>& log,
                                     const std::optional<std::string>& commandPath = std::nullopt);

}  // namespace quorvix::shell
