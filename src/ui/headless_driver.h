#pragma once

// The launcher driven by a script of page events, in virtual time: the
// engine of quorvix-headless, for tests and for reproducing a launcher bug
// from a file. Each event line answers one snapshot line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/disk_interface.h"
#include "platform/random_source.h"
#include "platform/virtual_loop.h"
#include "ui/launcher_host.h"
#include "ui/page_session.h"
#include "ui/scripted_platform.h"

namespace quorvix::ui {

class HeadlessDriver {
 public:
  // The data file at `dataPath` on `disk`; the clock starts at `startMs`.
  // With `autostartPath`, the "Start at login" switch writes its entry
  // there, on the same disk.
  HeadlessDriver(std::shared_ptr<data::DiskInterface> disk, std::string dataPath,
                 std::int64_t startMs, std::string autostartPath = {});
  ~HeadlessDriver();
  HeadlessDriver(const HeadlessDriver&) = delete;
  HeadlessDriver& operator=(const HeadlessDriver&) = delete;

  // Applies one event (the page's events plus "clipboard", "deeplink" and
  // "advance"), lets every completion it caused arrive, and answers the
  // snapshot, or an {"type":"error"} line for an event it refused.
  std::string handleLine(std::string_view line, bool* refused = nullptr);

  // Runs posted tasks and waits for the data file until nothing is left.
  void settle();

  Launcher& launcher() { return host_->launcher(); }
  RecordingWindow& window() { return window_; }
  ScriptedClipboard& clipboard() { return clipboard_; }
  platform::VirtualLoop& loop() { return loop_; }

 private:
  std::string snapshot();

  platform::VirtualLoop loop_;
  VirtualClock clock_;
  platform::SystemRandom random_;
  ScriptedClipboard clipboard_;
  RecordingWindow window_;
  ScriptedDeepLinks deepLinks_;
  std::unique_ptr<LauncherHost> host_;
  std::unique_ptr<PageSession> session_;
  std::uint64_t requestsSettled_ = 0;  // the data file's requests flushed so far
};

}  // namespace quorvix::ui
