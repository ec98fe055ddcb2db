#pragma once

// `quorvix --serve`: the launcher on the GLib main loop, served to a browser
// on 127.0.0.1. The first line on standard output is the address to open;
// SIGINT and SIGTERM end the loop, and the data file is saved on the way out.

#include <cstdint>

namespace quorvix::shell {

// Runs until a stop signal; answers the exit code.
int runBrowserEdition(std::uint16_t port);

}  // namespace quorvix::shell
