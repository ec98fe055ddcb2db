#pragma once

// `quorvix` without --serve: the desktop app. One instance per user: a
// second start hands its quorvix:// links to the running one and ends,
// without showing the window. The first instance builds the window, the
// tray icon and the global shortcut, shows the window (unless started
// hidden, as from the login autostart entry) and installs `qx`,
// then runs until "Quit Quorvix" (or Ctrl+Q in the window, or SIGINT or
// SIGTERM); the data file is saved once more on the way out.

#include "shell/quorvix_options.h"

namespace quorvix::shell {

// Answers the exit code: 0 after a quit or a hand-over, 1 when start-up
// failed (the message says why). A window request (--toggle, --show,
// --hide) goes to the running instance as an action of the application and
// ends at once; with no instance running, Toggle and Show start one.
int runDesktopApp(const QuorvixOptions& options);

}  // namespace quorvix::shell
