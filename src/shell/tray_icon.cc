/*
 * Builds a menu of two items and hands it to an app indicator, which shows it in the tray.
 * Choosing an item emits "activate", and runAction then calls the std::function whose address the
 * item was given. Those functions live in the Impl, which also owns the menu, the key group and
 * the indicator, so it has to outlive the items and keep its address.
 */
#include "shell/tray_icon.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "platform/app_id.h"
#include "shell/guarded_call.h"

namespace quorvix::shell {

namespace {

constexpr const char* kShowText = "Show Quorvix";
constexpr const char* kQuitText = "Quit Quorvix";
constexpr const char* kTitle = "Quorvix";

void runAction(GtkMenuItem*, gpointer data) {
  guardedCall([&] {
    const auto& action = *static_cast<std::function<void()>*>(data);
    // An empty function makes the item do nothing.
    if (action) action();
  });
}

// The item shows the key that does the same, and takes it while the menu
// is open.
GtkWidget* menuItem(const char* text, guint key, GdkModifierType modifiers, GtkAccelGroup* keys,
                    std::function<void()>& action) {
  GtkWidget* item = gtk_menu_item_new_with_label(text);
  gtk_widget_add_accelerator(item, "activate", keys, key, modifiers, GTK_ACCEL_VISIBLE);
  g_signal_connect(item, "activate", G_CALLBACK(runAction), &action);
  gtk_widget_show(item);
  return item;
}

}  // namespace

struct TrayIcon::Impl {
  TrayActions actions;
  GtkWidget* menu = nullptr;  // our reference
  // Ours as well: the items' labels still point at it while the menu is
  // taken apart.
  GtkAccelGroup* keys = nullptr;
  AppIndicator* indicator = nullptr;

  ~Impl() {
    // The indicator goes before the menu it was given.
    if (indicator != nullptr) g_object_unref(indicator);
    if (menu != nullptr) {
      // Destroying takes the items apart; our own reference keeps the menu's memory until the
      // unref.
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
    if (keys != nullptr) g_object_unref(keys);
  }
};

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(TrayActions actions) {
  auto impl = std::make_unique<Impl>();
  impl->actions = std::move(actions);

  GtkWidget* menu = gtk_menu_new();
  if (menu == nullptr) return std::unexpected(std::string("cannot make the tray menu"));
  // A new menu has a floating reference; sinking it makes it ours, so the unref in ~Impl balances
  // it.
  impl->menu = GTK_WIDGET(g_object_ref_sink(menu));
  GtkAccelGroup* keys = gtk_accel_group_new();
  impl->keys = keys;
  gtk_menu_set_accel_group(GTK_MENU(menu), keys);
  const auto shift = static_cast<GdkModifierType>(GDK_SHIFT_MASK);
  GtkWidget* show =
      menuItem(kShowText, GDK_KEY_space, static_cast<GdkModifierType>(GDK_SUPER_MASK | shift), keys,
               impl->actions.show);
  GtkWidget* quit = menuItem(kQuitText, GDK_KEY_q, GDK_CONTROL_MASK, keys, impl->actions.quit);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), show);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);

  impl->indicator = app_indicator_new(platform::kAppId, platform::kAppId,
                                      APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  // An early return is enough here: ~Impl frees whatever was made and skips null members.
  if (impl->indicator == nullptr) return std::unexpected(std::string("cannot make the tray icon"));
  app_indicator_set_title(impl->indicator, kTitle);
  app_indicator_set_menu(impl->indicator, GTK_MENU(menu));
  app_indicator_set_status(impl->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(impl)));
}

TrayIcon::TrayIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here because deleting an Impl needs its full type, which the header only declares.
TrayIcon::~TrayIcon() = default;

}  // namespace quorvix::shell
