#include "ui/launcher_host.h"

#include <utility>

namespace quorvix::ui {

LauncherHost::LauncherHost(HostPlatform platform, std::shared_ptr<data::DiskInterface> disk,
                           std::string dataPath, std::unique_ptr<AutostartEntry> autostart)
    : engine_(tools::ToolEnv{platform.clock, platform.random}),
      autostart_(std::move(autostart)),
      dataFile_(data::openDataFile(std::move(disk), std::move(dataPath), platform.clock)),
      watcher_(std::make_unique<data::ClipboardWatcher>(
          platform.loop, platform.clipboard, tools::ToolEnv{platform.clock, platform.random})),
      launcher_(std::make_unique<Launcher>(
          LauncherServices{platform.loop, engine_, *dataFile_, platform.clipboard, *watcher_,
                           platform.window, platform.deepLinks, autostart_.get()})) {}

// The launcher goes first: its pending completions are guarded, the watcher's
// reads hold their own state, and the data file saves what is left last.
LauncherHost::~LauncherHost() {
  launcher_.reset();
  watcher_.reset();
}

}  // namespace quorvix::ui
