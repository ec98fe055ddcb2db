/*
 * Derives the app's folders from text alone: an environment lookup or a program path goes in, a
 * path comes out. Only the lookup of the running program asks the system, and no folder is created
 * or checked here.
 */
#include "shell/app_paths.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

namespace quorvix::shell {

std::expected<std::string, std::string> logDirectory(const data::EnvironmentLookup& environment) {
  // A base of "/" trims to nothing; the slash in the final format restores it.
  const auto trimmed = [](std::string folder) {
    while (folder.ends_with('/')) folder.pop_back();
    return folder;
  };
  std::string base;
  if (auto xdg = environment("XDG_STATE_HOME"); xdg && xdg->starts_with('/')) {
    base = trimmed(std::move(*xdg));
  } else if (auto home = environment("HOME"); home && !home->empty()) {
    base = trimmed(std::move(*home)) + "/.local/state";
  } else {
    return std::unexpected(std::string("cannot find the log folder: HOME is not set"));
  }
  return fmt::format("{}/{}", base, data::kAppFolderName);
}

std::string resourceDirectory(std::string_view programPath) {
  const std::filesystem::path program(programPath);
  // Purely lexical: a bare "quorvix" has no parents, so the result is relative, starting at "lib".
  return (program.parent_path().parent_path() / "lib" / data::kAppFolderName).string();
}

std::string runningProgramPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace quorvix::shell
