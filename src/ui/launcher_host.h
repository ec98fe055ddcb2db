#pragma once

// The launcher with everything it is built from: the engine, the data file,
// the clipboard watcher. A front end brings the loop and the platform
// services, builds one host and connects its pages to it.

#include <memory>
#include <string>

#include "data/clipboard_watcher.h"
#include "data/data_file.h"
#include "data/disk_interface.h"
#include "engine/command_engine.h"
#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/random_source.h"
#include "ui/autostart_entry.h"
#include "ui/clipboard_service.h"
#include "ui/deep_link_source.h"
#include "ui/launcher.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

struct HostPlatform {
  platform::Loop& loop;
  ClipboardService& clipboard;
  WindowOps& window;
  DeepLinkSource& deepLinks;
  const platform::Clock& clock;
  platform::RandomSource& random;
};

class LauncherHost {
 public:
  // Opens the data file at `dataPath` on `disk`; call start() once the
  // front end is ready to draw. With `autostart`, the settings offer the
  // "Start at login" switch.
  LauncherHost(HostPlatform platform, std::shared_ptr<data::DiskInterface> disk,
               std::string dataPath, std::unique_ptr<AutostartEntry> autostart = nullptr);
  ~LauncherHost();
  LauncherHost(const LauncherHost&) = delete;
  LauncherHost& operator=(const LauncherHost&) = delete;

  void start() { launcher_->start(); }
  Launcher& launcher() { return *launcher_; }
  data::DataFile& dataFile() { return *dataFile_; }

 private:
  engine::CommandEngine engine_;
  std::unique_ptr<AutostartEntry> autostart_;
  std::shared_ptr<data::DataFile> dataFile_;
  std::unique_ptr<data::ClipboardWatcher> watcher_;
  std::unique_ptr<Launcher> launcher_;
};

}  // namespace quorvix::ui
