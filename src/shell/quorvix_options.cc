#include "shell/quorvix_options.h"

#include <charconv>

namespace quorvix::shell {

namespace {

std::expected<std::uint16_t, std::string> parsePort(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > 65535) {
    return std::unexpected("--port needs a number from 0 to 65535, not \"" + std::string(text) +
                           "\"");
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::expected<QuorvixOptions, std::string> parseQuorvixOptions(
    std::span<const std::string_view> args) {
  QuorvixOptions options;
  bool serve = false;
  bool portGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return QuorvixOptions{.mode = QuorvixOptions::Mode::Help};
    if (arg == "--version") return QuorvixOptions{.mode = QuorvixOptions::Mode::Version};
    if (arg == "--serve") {
      serve = true;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string_view value;
      if (arg == "--port") {
        if (i + 1 == args.size()) return std::unexpected("--port needs a number");
        value = args[++i];
      } else {
        value = arg.substr(7);
      }
      const auto port = parsePort(value);
      if (!port) return std::unexpected(port.error());
      options.port = *port;
      portGiven = true;
    } else if (arg.starts_with("-") && arg != "-") {
      return std::unexpected("unknown option " + std::string(arg));
    } else {
      options.urls.emplace_back(arg);
    }
  }
  if (serve) {
    if (!options.urls.empty()) {
      return std::unexpected("--serve takes no other arguments, not \"" + options.urls.front() +
                             "\"");
    }
    options.mode = QuorvixOptions::Mode::Serve;
  } else if (portGiven) {
    return std::unexpected("--port goes with --serve");
  }
  return options;
}

std::string_view quorvixUsage() {
  return "Usage: quorvix [URL...]          the desktop app\n"
         "       quorvix --serve [--port N] the browser edition: prints the address to open\n"
         "       quorvix --help | --version\n";
}

std::string_view quorvixVersion() {
  return QUORVIX_VERSION;
}

}  // namespace quorvix::shell
