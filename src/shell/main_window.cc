#include "shell/main_window.h"

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "platform/app_id.h"
#include "shell/app_logger.h"
#include "shell/guarded_call.h"
#include "shell/page_view.h"
#include "shell/view_policy.h"

namespace quorvix::shell {

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 520;
constexpr const char* kTitle = "Quorvix";

}  // namespace

struct MainWindow::Impl {
  GtkWindow* window = nullptr;  // our reference
  PageView page;
  // The last mouse press in the page: a drag the page asks for starts from
  // it, since the page's message carries no position or time.
  struct Press {
    guint button = 0;
    guint32 time = 0;
  };
  Press lastPress;
  std::function<void()> focusGained;

  Impl(AppLogger& logger, std::chrono::steady_clock::time_point started) : page(logger, started) {}

  static gboolean onDelete(GtkWidget* widget, GdkEvent*, gpointer) {
    gtk_widget_hide(widget);
    return TRUE;  // the window stays, hidden, with the launcher's state
  }
  static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    guardedCall([&] {
      auto* self = static_cast<Impl*>(data);
      if (self->focusGained) self->focusGained();
    });
    return FALSE;
  }
  static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type == GDK_BUTTON_PRESS) {
      static_cast<Impl*>(data)->lastPress = {event->button, event->time};
    }
    return FALSE;  // the page sees every press
  }
};

MainWindow::MainWindow(_GtkApplication* application, AppLogger& logger,
                       std::chrono::steady_clock::time_point started)
    : impl_(std::make_unique<Impl>(logger, started)) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl_->window = GTK_WINDOW(g_object_ref_sink(window));
  GtkWindow* w = impl_->window;
  gtk_window_set_title(w, kTitle);
  gtk_window_set_role(w, "main");
  gtk_window_set_icon_name(w, platform::kAppId);
  gtk_window_set_default_size(w, kWidth, kHeight);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(w, FALSE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_resizable(w, TRUE);
  if (application != nullptr) gtk_window_set_application(w, application);
  // A Wayland compositor places and stacks its windows itself; where it
  // offers layer surfaces, an overlay is the only way to be centred and
  // above every other window. Unanchored, it is centred on the output.
  // Exclusive keyboard: shown, it has the keys, as a summoned launcher must.
  // A layer surface takes the size the window asks for, and the page asks
  // for none: without a request of its own it is never drawn.
  if (gtk_layer_is_supported()) {
    gtk_widget_set_size_request(window, kWidth, kHeight);
    gtk_layer_init_for_window(w);
    gtk_layer_set_namespace(w, "quorvix");
    gtk_layer_set_layer(w, GTK_LAYER_SHELL_LAYER_OVERLAY);
    gtk_layer_set_keyboard_mode(w, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  }

  GtkWidget* view = impl_->page.widget();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  gtk_widget_grab_focus(view);
  g_signal_connect(window, "delete-event", G_CALLBACK(Impl::onDelete), nullptr);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(Impl::onFocusIn), impl_.get());
  gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Impl::onPress), impl_.get());
}

MainWindow::~MainWindow() {
  g_signal_handlers_disconnect_by_data(impl_->window, impl_.get());
  impl_->page.detach();
  g_signal_handlers_disconnect_by_data(impl_->page.widget(), impl_.get());
  gtk_widget_destroy(GTK_WIDGET(impl_->window));
  g_object_unref(impl_->window);
}

void MainWindow::attach(ui::Launcher& launcher) {
  impl_->page.attach(launcher);
}

void MainWindow::detach() {
  impl_->page.detach();
}

void MainWindow::describeShortcut(std::string_view caption, std::string_view note) {
  impl_->page.describeShortcut(caption, note);
}

void MainWindow::readVisibleText(std::function<void(std::string)> done) {
  impl_->page.readVisibleText(std::move(done));
}

void MainWindow::onFocusGained(std::function<void()> gained) {
  impl_->focusGained = std::move(gained);
}

bool MainWindow::isVisible() const {
  return gtk_widget_get_visible(GTK_WIDGET(impl_->window));
}

void MainWindow::present(std::uint32_t eventTime, const std::string& activationToken) {
  GtkWindow* w = impl_->window;
#ifdef GDK_WINDOWING_WAYLAND
  // A Wayland compositor gives the focus to a window only with a token
  // from the program the user acted in; the toolkit spends it on the
  // present below.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  if (!activationToken.empty() && GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, activationToken.c_str());
  }
#endif
  gtk_widget_show(GTK_WIDGET(w));
  gtk_window_present_with_time(w, eventTime != 0 ? eventTime : GDK_CURRENT_TIME);
  gtk_widget_grab_focus(impl_->page.widget());
}

void MainWindow::hide() {
  gtk_widget_hide(GTK_WIDGET(impl_->window));
}

void MainWindow::toggle(std::uint32_t eventTime, const std::string& activationToken) {
  if (isVisible()) {
    hide();
  } else {
    present(eventTime, activationToken);
  }
}

void MainWindow::close() {
  hide();
}

void MainWindow::minimize() {
  gtk_window_iconify(impl_->window);
}

void MainWindow::toggleMaximize() {
  if (gtk_window_is_maximized(impl_->window)) {
    gtk_window_unmaximize(impl_->window);
  } else {
    gtk_window_maximize(impl_->window);
  }
}

void MainWindow::startDrag() {
  GtkWidget* widget = GTK_WIDGET(impl_->window);
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  // The press may be over by the time the page's message arrives; a drag
  // begun then would follow a pointer whose button is up.
  GdkModifierType buttons{};
  gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &buttons);
  const auto& press = impl_->lastPress;
  const guint button = press.button >= 1 && press.button <= 5 ? press.button : 1;
  if ((buttons & (GDK_BUTTON1_MASK << (button - 1))) == 0) return;
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(impl_->window, static_cast<gint>(button), x, y,
                             press.time != 0 ? press.time : GDK_CURRENT_TIME);
}

void MainWindow::openLink(const std::string& url) {
  if (!isOpenableLink(url)) return;
  // Errors (no browser configured) are dropped: the click simply did nothing.
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

}  // namespace quorvix::shell
