#pragma once

// The command line of the `quorvix` program.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::shell {

struct QuorvixOptions {
  enum class Mode { Desktop, Serve, Help, Version };
  Mode mode = Mode::Desktop;
  std::uint16_t port = 0;         // with Serve; 0 is any free port
  std::vector<std::string> urls;  // with Desktop: quorvix:// links to run

  friend bool operator==(const QuorvixOptions&, const QuorvixOptions&) = default;
};

// The arguments after the program's name; an error names what is wrong
// (a usage error, exit code 2).
std::expected<QuorvixOptions, std::string> parseQuorvixOptions(
    std::span<const std::string_view> args);

std::string_view quorvixUsage();
std::string_view quorvixVersion();

}  // namespace quorvix::shell
