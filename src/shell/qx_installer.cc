#include "shell/qx_installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorvix::shell {

namespace fs = std::filesystem;

namespace {

// Present means its metadata can be read, whatever kind of file it is.
bool present(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The first executable qx in PATH's folders that is not a candidate: one
// the installer itself put at a candidate keeps the usual, silent course.
std::optional<std::string> qxOnPath(std::string_view commandPath,
                                    const std::vector<std::string>& candidates) {
  while (!commandPath.empty()) {
    const auto colon = commandPath.find(':');
    const std::string_view folder = commandPath.substr(0, colon);
    commandPath = colon == std::string_view::npos ? "" : commandPath.substr(colon + 1);
    // An empty entry or a relative one means the working folder, which says
    // nothing about what is installed.
    if (!folder.starts_with('/')) continue;
    const std::string file = std::string(folder) + "/qx";
    if (std::find(candidates.begin(), candidates.end(), file) != candidates.end()) continue;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(file.c_str(), X_OK) == 0) {
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> qxCandidates(const std::optional<std::string>& home) {
  return {"/usr/local/bin/qx", home.value_or("") + "/.local/bin/qx"};
}

std::optional<std::string> installQx(const std::string& resourceDir,
                                     const std::vector<std::string>& candidates,
                                     const std::function<void(std::string_view)>& log,
                                     const std::optional<std::string>& commandPath) {
  if (const auto found = qxOnPath(commandPath.value_or(""), candidates)) {
    if (log) log(std::string(kQxOnPathMessage) + *found + ", nothing installed");
    return std::nullopt;
  }
  const fs::path source = fs::path(resourceDir) / "qx";
  if (!present(source)) return std::nullopt;

  std::error_code error;
  for (const auto& candidate : candidates) {
    const fs::path target(candidate);
    if (present(target)) return std::nullopt;  // installed before, whatever it is

    error.clear();
    fs::create_directories(target.parent_path(), error);  // a failure shows in the copy
    error.clear();
    fs::copy_file(source, target, fs::copy_options::none, error);
    if (error) continue;
    error.clear();
    fs::permissions(target, fs::perms(0755), fs::perm_options::replace, error);
    if (log) log(std::string(kInstalledQxMessage) + candidate);
    return candidate;
  }
  return std::nullopt;
}

}  // namespace quorvix::shell
