/*
 * Builds the launcher and its services around one GLib loop, then puts a page server in front of
 * them. The host starts before the server receives its launcher. A missing data path or a server
 * that cannot start is reported on standard error and returns 1 before the loop runs; a stop
 * signal makes the loop return, and the exit code is 0.
 */
#include "shell/browser_edition.h"

#include <fmt/core.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <memory>

#include "data/data_file_path.h"
#include "data/real_disk.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "shell/browser_clipboard.h"
#include "shell/browser_deep_links.h"
#include "shell/browser_window_ops.h"
#include "shell/embedded_page.h"
#include "shell/glib_loop.h"
#include "shell/guarded_call.h"
#include "shell/page_server.h"
#include "ui/launcher_host.h"

namespace quorvix::shell {

namespace {

gboolean onStopSignal(gpointer loop) {
  guardedCall([&] { static_cast<GLibLoop*>(loop)->quit(); });
  // Keeps the source installed, so its id is still valid when it is removed after the loop.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runBrowserEdition(std::uint16_t port) {
  const auto dataPath = data::dataFilePath(data::processEnvironment);
  if (!dataPath) {
    fmt::print(stderr, "quorvix: {}\n", dataPath.error());
    return 1;
  }

  // Declared in the order they depend on each other; they go in reverse, so
  // that the data file saves last, while the loop still takes completions.
  GLibLoop loop;
  BrowserClipboard clipboard(loop);
  BrowserWindowOps window;
  BrowserDeepLinks deepLinks;
  const platform::SystemClock clock;
  platform::SystemRandom random;
  ui::LauncherHost host(ui::HostPlatform{loop, clipboard, window, deepLinks, clock, random},
                        std::make_shared<data::RealDisk>(), *dataPath);
  host.launcher().runInBackground(ui::kBackgroundRunBytes);
  host.start();

  auto server = PageServer::start(host.launcher(), clipboard, random,
                                  PageServerOptions{.port = port, .page = embeddedPage()});
  if (!server) {
    fmt::print(stderr, "quorvix: {}\n", server.error());
    return 1;
  }
  fmt::print("{}\n", (*server)->url());
  // Standard output is fully buffered on a pipe: without the flush, a program waiting for the
  // address might not get it while the loop runs.
  std::fflush(stdout);
  fmt::print(stderr, "quorvix: open the address above in a browser; Ctrl+C stops.\n");

  // GLib runs this callback from the loop, not inside the signal handler, so it may call ordinary
  // code.
  const guint onInterrupt = g_unix_signal_add(SIGINT, onStopSignal, &loop);
  const guint onTerminate = g_unix_signal_add(SIGTERM, onStopSignal, &loop);
  loop.run();
  g_source_remove(onInterrupt);
  g_source_remove(onTerminate);
  // The server goes first, while the launcher and clipboard it was given still exist.
  server->reset();
  return 0;
}

}  // namespace quorvix::shell
