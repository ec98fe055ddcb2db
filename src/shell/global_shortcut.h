#pragma once

// The one system-wide shortcut, Super+Shift+Space: a key grab on X11, the
// desktop portal's global shortcuts on Wayland. Each press calls `pressed`
// on the main thread with the press's time (0 when unknown) and the
// Wayland activation token that came with it (empty when none), for as
// long as the object lives.
//
// Many Wayland desktops offer no global shortcuts at all; there the user
// binds `quorvix --toggle` in the desktop's own keyboard settings, and the
// app runs without a shortcut of its own.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvix::shell {

// Why no shortcut was registered.
struct ShortcutFailure {
  enum class Kind {
    // The desktop has no facility for it, or the user declined: the app
    // runs and the user binds `quorvix --toggle` instead.
    Unavailable,
    // Another program holds the combination: start-up stops.
    Held,
  };
  Kind kind = Kind::Unavailable;
  std::string message;
};

class GlobalShortcut {
 public:
  using Pressed = std::function<void(std::uint32_t eventTime, const std::string& activationToken)>;
  // The desktop withdrew a registered shortcut (its portal went away).
  using Lost = std::function<void(std::string why)>;

  // Needs the toolkit started.
  static std::expected<std::unique_ptr<GlobalShortcut>, ShortcutFailure> create(Pressed pressed,
                                                                                Lost lost);
  virtual ~GlobalShortcut() = default;

  // The key the user presses, in the desktop's words.
  virtual std::string trigger() const = 0;

 protected:
  GlobalShortcut() = default;
};

// What to tell a user whose desktop registers no shortcut for us.
inline constexpr std::string_view kBindToggleAdvice =
    "to summon Quorvix, bind the command `quorvix --toggle` to a key in your desktop's "
    "keyboard settings (GNOME: Settings > Keyboard > Custom Shortcuts; KDE: System Settings > "
    "Shortcuts > Custom Shortcuts; sway: `bindsym Mod4+Shift+space exec quorvix --toggle`)";

}  // namespace quorvix::shell
