#pragma once

// The one main window: 720 × 520, centred, without the system's title bar
// and frame, above other windows, holding the launcher's page. It is made
// hidden; closing it, however asked, only hides it. Everything here runs on
// the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/window_ops.h"

struct _GtkApplication;

namespace quorvix::ui {
class Launcher;
}

namespace quorvix::shell {

class AppLogger;

class MainWindow final : public ui::WindowOps {
 public:
  MainWindow(_GtkApplication* application, AppLogger& logger,
             std::chrono::steady_clock::time_point started);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The page talks to `launcher` until detach(), which must come before the
  // launcher goes.
  void attach(ui::Launcher& launcher);
  void detach();

  bool isVisible() const;
  // Shows the window and gives it the focus; `eventTime` is the time of
  // the user's action that asked for it (0: now), `activationToken` the
  // Wayland activation token of the program it happened in, if any.
  void present(std::uint32_t eventTime = 0, const std::string& activationToken = {});
  void hide();
  // The global shortcut: hides a visible window, else presents it.
  void toggle(std::uint32_t eventTime, const std::string& activationToken = {});

  // See PageView::describeShortcut.
  void describeShortcut(std::string_view caption, std::string_view note);
  // See PageView::readVisibleText.
  void readVisibleText(std::function<void(std::string)> done);
  // Called each time the window gains the keyboard focus.
  void onFocusGained(std::function<void()> gained);

  // What the launcher asks of its window.
  void close() override;
  void minimize() override;
  void toggleMaximize() override;
  void startDrag() override;
  void openLink(const std::string& url) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
