#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app_id.h"

namespace quorvix::data {

inline constexpr std::string_view kAppFolderName = platform::kAppId;
inline constexpr std::string_view kDataFileName = "quorvix.json";

// Reads one environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The base folder an XDG variable such as XDG_DATA_HOME names: its value
// when absolute, else HOME + "/" + `underHome` (".local/share"), without
// trailing slashes. Fails without a home; the message calls the folder
// `what`.
std::expected<std::string, std::string> xdgBaseFolder(const EnvironmentLookup& environment,
                                                       std::string_view variable,
                                                       std::string_view underHome,
                                                       std::string_view what);

// $XDG_DATA_HOME/ai.quorvix.mac/quorvix.json, where an unset, empty or
// relative XDG_DATA_HOME stands for ~/.local/share. Fails without a home.
std::expected<std::string, std::string> dataFilePath(const EnvironmentLookup& environment);

// The process environment.
std::optional<std::string> processEnvironment(std::string_view name);

}  // namespace quorvix::data
