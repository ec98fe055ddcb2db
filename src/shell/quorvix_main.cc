/*
 * Turns the arguments into options and acts on their mode: usage and version texts end here with
 * 0, while serving and the desktop app run until they give the exit code. Errors go to stderr, so
 * stdout carries just what was asked for.
 */
#include <fmt/core.h>

#include <string_view>
#include <vector>

#include "shell/browser_edition.h"
#include "shell/desktop_app.h"
#include "shell/quorvix_options.h"

int main(int argc, char** argv) {
  using quorvix::shell::QuorvixOptions;
  // The views point into argv, which lives as long as main.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto options = quorvix::shell::parseQuorvixOptions(args);
  if (!options) {
    fmt::print(stderr, "quorvix: {}\n{}", options.error(), quorvix::shell::quorvixUsage());
    return 2;
  }
  switch (options->mode) {
    case QuorvixOptions::Mode::Help:
      fmt::print("{}", quorvix::shell::quorvixUsage());
      return 0;
    case QuorvixOptions::Mode::Version:
      fmt::print("quorvix {}\n", quorvix::shell::quorvixVersion());
      return 0;
    case QuorvixOptions::Mode::Serve:
      return quorvix::shell::runBrowserEdition(options->port);
    case QuorvixOptions::Mode::Desktop:
      break;
  }
  return quorvix::shell::runDesktopApp(*options);
}
