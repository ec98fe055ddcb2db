/*
 * Chooses the backend by the display GDK opened: a keybinder grab on X11, the portal otherwise. On
 * X11 the object is built first and bound second, so a refused grab returns as an error and the
 * unbound object is destroyed.
 */
#include "shell/global_shortcut.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <keybinder.h>

#include <utility>

#include "shell/guarded_call.h"
#include "shell/shortcut_portal.h"

namespace quorvix::shell {

namespace {

constexpr const char* kKeyGrab = "<Super><Shift>space";

// A passive grab of the key on the X server's root window. The grab fails,
// and so does start-up, when another client holds the same combination.
class X11Shortcut final : public GlobalShortcut {
 public:
  explicit X11Shortcut(Pressed pressed) : pressed_(std::move(pressed)) {}
  ~X11Shortcut() override {
    // Without this, keybinder would keep a pointer to a destroyed object; after a failed bind
    // there is nothing to undo.
    if (bound_) keybinder_unbind_all(kKeyGrab);
  }

  std::string trigger() const override { return "Super+Shift+Space"; }

  std::expected<void, ShortcutFailure> bind() {
    keybinder_init();
    // Keybinder keeps `this` as a raw pointer, so the object must not move while bound; create()
    // holds it on the heap.
    if (!keybinder_bind(kKeyGrab, onPress, this)) {
      return std::unexpected(ShortcutFailure{
          ShortcutFailure::Kind::Held,
          "cannot register the global shortcut Super+Shift+Space: another program holds it"});
    }
    bound_ = true;
    return {};
  }

 private:
  static void onPress(const char*, void* data) {
    guardedCall([&] {
      auto* self = static_cast<X11Shortcut*>(data);
      self->pressed_(keybinder_get_current_event_time(), {});
    });
  }

  Pressed pressed_;
  bool bound_ = false;
};

bool onX11() {
#ifdef GDK_WINDOWING_X11
  // A GDK built with X11 support may still be running on Wayland, hence the check at run time too.
  return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

}  // namespace

std::expected<std::unique_ptr<GlobalShortcut>, ShortcutFailure> GlobalShortcut::create(
    Pressed pressed, Lost lost) {
  if (onX11()) {
    // `lost` goes unused here: only the portal path receives it.
    auto shortcut = std::make_unique<X11Shortcut>(std::move(pressed));
    if (auto bound = shortcut->bind(); !bound) return std::unexpected(bound.error());
    return shortcut;
  }
  return createPortalShortcut(std::move(pressed), std::move(lost));
}

}  // namespace quorvix::shell
