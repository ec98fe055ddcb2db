/*
 * Reads the arguments in one pass, then checks which of them may stand together, so most conflicts
 * are found whatever their order. The first problem met ends the parse with a text naming the
 * argument at fault. Until the checks are through, serve, portGiven and requestFlag hold what the
 * options alone can't tell.
 */
#include "shell/quorvix_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace quorvix::shell {

namespace {

std::expected<std::uint16_t, std::string> parsePort(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no spaces and takes no plus sign, and for an unsigned value no minus either.
  // It stops at the first non-digit, so "80x" leaves stop short of end; "70000" parses but fails
  // the range check.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > 65535) {
    return std::unexpected("--port needs a number from 0 to 65535, not \"" + std::string(text) +
                           "\"");
  }
  return static_cast<std::uint16_t>(value);
}

struct RequestFlag {
  std::string_view flag;
  QuorvixOptions::WindowRequest request;
};
constexpr RequestFlag kRequestFlags[] = {
    {"--toggle", QuorvixOptions::WindowRequest::Toggle},
    {"--show", QuorvixOptions::WindowRequest::Show},
    {"--hide", QuorvixOptions::WindowRequest::Hide},
};

}  // namespace

std::expected<QuorvixOptions, std::string> parseQuorvixOptions(
    std::span<const std::string_view> args) {
  QuorvixOptions options;
  bool serve = false;
  // Port 0 is both the default and a valid choice, so the value can't show whether --port was
  // given.
  bool portGiven = false;
  std::string_view requestFlag;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Help and version win at once: options read before are dropped and later arguments go unread.
    // "--show --help --bogus" gives help, but "--bogus --help" is an error.
    if (arg == "--help" || arg == "-h") return QuorvixOptions{.mode = QuorvixOptions::Mode::Help};
    if (arg == "--version") return QuorvixOptions{.mode = QuorvixOptions::Mode::Version};
    const auto request = std::find_if(std::begin(kRequestFlags), std::end(kRequestFlags),
                                      [&](const RequestFlag& f) { return f.flag == arg; });
    if (request != std::end(kRequestFlags)) {
      // Repeating one flag is fine; "--show --hide" is refused.
      if (!requestFlag.empty() && requestFlag != arg) {
        return std::unexpected(std::string(requestFlag) + " and " + std::string(arg) +
                               " cannot be combined");
      }
      requestFlag = request->flag;
      options.request = request->request;
    } else if (arg == "--hidden") {
      options.hidden = true;
    } else if (arg == "--serve") {
      serve = true;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string_view value;
      if (arg == "--port") {
        if (i + 1 == args.size()) return std::unexpected("--port needs a number");
        // Takes the next argument whatever it looks like, so "--port --help" is a bad port, not a
        // call for help.
        value = args[++i];
      } else {
        // Skips the 7 characters of "--port="; nothing after them gives an empty value, which
        // parsePort refuses.
        value = arg.substr(7);
      }
      const auto port = parsePort(value);
      if (!port) return std::unexpected(port.error());
      // The last port wins, but each one given must be valid.
      options.port = *port;
      portGiven = true;
    } else if (arg.starts_with("-") && arg != "-") {
      return std::unexpected("unknown option " + std::string(arg));
    } else {
      // Links are not checked here; a lone "-" also lands among them.
      options.urls.emplace_back(arg);
    }
  }
  if (options.hidden && !requestFlag.empty()) {
    return std::unexpected("--hidden and " + std::string(requestFlag) + " cannot be combined");
  }
  if (!requestFlag.empty() && !options.urls.empty()) {
    return std::unexpected(std::string(requestFlag) + " takes no links, not \"" +
                           options.urls.front() + "\"");
  }
  if (serve) {
    if (options.hidden || !requestFlag.empty()) {
      // At most one of the two is set, as the pair was refused above.
      return std::unexpected("--serve cannot be combined with " +
                             std::string(options.hidden ? "--hidden" : requestFlag));
    }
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
  return R"(Usage: quorvix [--hidden] [URL...]
  or:  quorvix --toggle | --show | --hide
  or:  quorvix --serve [--port N]
  or:  quorvix --help | --version

Starts the launcher window, or hands the quorvix:// URLs to the one already
running, which runs them without showing its window. One instance runs per
user; the global shortcut Super+Shift+Space and the tray icon summon it.

Options:
      --hidden    start with the window hidden: the tray and the shortcut
                  are ready, and the first summon shows the window
      --toggle    show the running launcher's window, or hide it when shown;
                  with none running, start one shown
      --show      show and focus the running launcher's window (start one
                  when none runs)
      --hide      hide the running launcher's window (nothing when none runs)
      --serve     the browser edition: prints the address to open
      --port N    with --serve, listen on port N of 127.0.0.1 (0: any free)
  -h, --help      show this help
      --version   show the version
)";
}

std::string_view quorvixVersion() {
  return QUORVIX_VERSION;
}

}  // namespace quorvix::shell
