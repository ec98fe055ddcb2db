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
  // What a desktop start asks of the running instance (or of itself when it
  // is the first): Toggle and Show start a shown app, Hide starts none.
  enum class WindowRequest { None, Toggle, Show, Hide };
  Mode mode = Mode::Desktop;
  std::uint16_t port = 0;         // with Serve; 0 is any free port
  std::vector<std::string> urls;  // with Desktop: quorvix:// links to run
  WindowRequest request = WindowRequest::None;
  bool hidden = false;  // a first instance starts without showing its window

  friend bool operator==(const QuorvixOptions&, const QuorvixOptions&) = default;
};

// The arguments after the program's name; an error names what is wrong
// (a usage error, exit code 2).
std::expected<QuorvixOptions, std::string> parseQuorvixOptions(
    std::span<const std::string_view> args);

std::string_view quorvixUsage();
std::string_view quorvixVersion();

}  // namespace quorvix::shell
