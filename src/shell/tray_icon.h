#pragma once

// The tray icon and its two-item menu, "Show Quorvix" and "Quit Quorvix".
// With no tray host running the icon exists all the same and is simply not
// shown. Lives on the main thread until destroyed.

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace quorvix::shell {

struct TrayActions {
  std::function<void()> show;
  std::function<void()> quit;
};

class TrayIcon {
 public:
  // Needs the toolkit started. An error says which part could not be made.
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(TrayActions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  struct Impl;
  explicit TrayIcon(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
