#pragma once

// The one state and the one loop that the launcher's parts share. The
// launcher holds it and hands each part a reference; every part runs on the
// loop's thread, so none of it is locked.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/clipboard_watcher.h"
#include "data/data_file.h"
#include "engine/command_engine.h"
#include "platform/loop.h"
#include "tools/tool.h"
#include "ui/autostart_entry.h"
#include "ui/clipboard_service.h"
#include "ui/deep_link_source.h"
#include "ui/launcher_state.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

// What the launcher reaches. All of it must outlive the launcher.
struct LauncherServices {
  platform::Loop& loop;
  engine::CommandEngine& engine;  // its ToolEnv stamps history and names aliases
  data::DataFile& dataFile;
  ClipboardService& clipboard;
  data::ClipboardWatcher& clipboardWatcher;
  WindowOps& window;
  DeepLinkSource& deepLinks;
  AutostartEntry* autostart = nullptr;  // none: no "Start at login" switch
};

struct LauncherContext {
  explicit LauncherContext(LauncherServices launcherServices);
  LauncherContext(const LauncherContext&) = delete;
  LauncherContext& operator=(const LauncherContext&) = delete;

  // Tells the front end that the state changed.
  void changed() const;
  // Sets the line as the launcher's own text, which the page then takes
  // over its box.
  void setInputByLauncher(LineText text);
  // The tool of the input line while a result is shown, else none.
  const tools::Tool* headerTool() const;

  // Runs `task` unless the launcher is gone by then.
  std::function<void()> guarded(std::function<void()> task) const;
  // A completion for work that ends on another thread (the data file's
  // writer, the clipboard). Made on the loop's thread; when called it only
  // posts `task` with its arguments to the loop, and the launcher's liveness
  // is checked there, so nothing touches a launcher already destroyed.
  template <typename Task>
  auto onLoop(Task task) const {
    return [&loop = services.loop, weak = std::weak_ptr<const void>(alive_),
            task = std::move(task)](auto... args) {
      loop.post([weak, task, ... args = std::move(args)]() mutable {
        if (!weak.expired()) task(std::move(args)...);
      });
    };
  }
  // Expires with the launcher, for callbacks that run on the loop already.
  std::weak_ptr<const void> liveness() const { return alive_; }

  LauncherServices services;
  LauncherState state;
  int inputHeight = kMinInputHeight;  // pixels, kMinInputHeight to kMaxInputHeight
  // Grows each time the launcher itself (not the user) sets the input text.
  std::uint64_t inputVersion = 0;
  std::uint64_t textChanges = 0;  // every change of inputText, the user's too
  // The textChanges of the line whose run is under way on a worker thread:
  // the auto-run leaves that line alone.
  std::optional<std::uint64_t> runUnderWayAt;
  std::uint64_t focusRequests = 0;
  std::uint64_t copyCount = 0;
  std::function<void()> onChange;

 private:
  std::shared_ptr<const void> alive_;
  // headerTool's answer and the textChanges it was found at.
  mutable std::optional<std::pair<std::uint64_t, const tools::Tool*>> headerToolAt_;
};

}  // namespace quorvix::ui
