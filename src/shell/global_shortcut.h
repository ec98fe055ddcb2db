#pragma once

// The one system-wide shortcut, Super+Shift+Space: a key grab on X11, the
// desktop portal's global shortcuts on Wayland. Each press calls `pressed`
// on the main thread with the press's time (0 when unknown), for as long as
// the object lives.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace quorvix::shell {

class GlobalShortcut {
 public:
  using Pressed = std::function<void(std::uint32_t eventTime)>;

  // Needs the toolkit started. Fails when the shortcut is taken by another
  // program, or when the desktop offers no way to register one.
  static std::expected<std::unique_ptr<GlobalShortcut>, std::string> create(Pressed pressed);
  virtual ~GlobalShortcut() = default;

 protected:
  GlobalShortcut() = default;
};

}  // namespace quorvix::shell
