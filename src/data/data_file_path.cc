#include "data/data_file_path.h"

#include <fmt/format.h>

#include <cstdlib>

namespace quorvix::data {

std::expected<std::string, std::string> dataFilePath(const EnvironmentLookup& environment) {
  std::string base;
  if (auto xdg = environment("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) {
    base = std::move(*xdg);
  } else if (auto home = environment("HOME"); home && !home->empty()) {
    base = std::move(*home) + "/.local/share";
  } else {
    return std::unexpected(std::string("cannot find the data folder: HOME is not set"));
  }
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  return fmt::format("{}/{}/{}", base, kAppFolderName, kDataFileName);
}

std::optional<std::string> processEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quorvix::data
