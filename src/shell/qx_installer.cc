#include "shell/qx_installer.h"

#include <sys/stat.h>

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

}  // namespace

std::vector<std::string> qxCandidates(const std::optional<std::string>& home) {
  return {"/usr/local/bin/qx", home.value_or("") + "/.local/bin/qx"};
}

std::optional<std::string> installQx(const std::string& resourceDir,
                                     const std::vector<std::string>& candidates,
                                     const std::function<void(std::string_view)>& log) {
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
