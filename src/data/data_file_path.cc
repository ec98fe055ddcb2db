/*
 * Works out where the data file lives from an injected environment lookup, which keeps the path
 * logic apart from the real process environment.
 */
#include "data/data_file_path.h"

#include <fmt/format.h>

#include <cstdlib>

namespace quorvix::data {

std::expected<std::string, std::string> xdgBaseFolder(const EnvironmentLookup& environment,
                                                       std::string_view variable,
                                                       std::string_view underHome,
                                                       std::string_view what) {
  std::string base;
  if (auto xdg = environment(variable); xdg && xdg->starts_with('/')) {
    base = std::move(*xdg);
  } else if (auto home = environment("HOME"); home && !home->empty()) {
    // With HOME "/home/u" and `underHome` ".local/share" this gives "/home/u/.local/share". An
    // empty HOME is refused above, since it would yield a path at the root.
    base = fmt::format("{}/{}", *home, underHome);
  } else {
    return std::unexpected(fmt::format("cannot find the {} folder: HOME is not set", what));
  }
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  return base;
}

std::expected<std::string, std::string> dataFilePath(const EnvironmentLookup& environment) {
  const auto base = xdgBaseFolder(environment, "XDG_DATA_HOME", ".local/share", "data");
  if (!base) return base;
  return fmt::format("{}/{}/{}", *base, kAppFolderName, kDataFileName);
}

std::optional<std::string> processEnvironment(std::string_view name) {
  // getenv needs a terminating zero, which a string_view does not promise, hence the temporary
  // string.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace quorvix::data
