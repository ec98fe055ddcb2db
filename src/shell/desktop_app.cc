#include "shell/desktop_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <expected>
#include <memory>
#include <string_view>

#include "data/data_file_path.h"
#include "data/real_disk.h"
#include "platform/app_id.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "shell/app_logger.h"
#include "shell/app_paths.h"
#include "shell/desktop_clipboard.h"
#include "shell/desktop_deep_links.h"
#include "shell/glib_loop.h"
#include "shell/global_shortcut.h"
#include "shell/guarded_call.h"
#include "shell/main_window.h"
#include "shell/qx_installer.h"
#include "shell/tray_icon.h"
#include "shell/visible_text_probe.h"
#include "ui/launcher_host.h"

namespace quorvix::shell {

namespace {

using Clock = std::chrono::steady_clock;

// A Wayland launcher hands the program it starts an activation token in
// XDG_ACTIVATION_TOKEN, which GTK 3 does not read: it looks for
// DESKTOP_STARTUP_ID, both to focus its first window and to send along
// with a request to the running instance (`quorvix --toggle`), whose
// toolkit then spends it on presenting the window. Spent once: programs
// we start get none.
void adoptActivationToken() {
  const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
  if (token == nullptr) return;
  if (*token != '\0' && g_getenv("WAYLAND_DISPLAY") != nullptr &&
      g_getenv("DESKTOP_STARTUP_ID") == nullptr) {
    g_setenv("DESKTOP_STARTUP_ID", token, TRUE);
  }
  g_unsetenv("XDG_ACTIVATION_TOKEN");
}

std::string logFilePath() {
  const auto folder = logDirectory(data::processEnvironment);
  return folder ? *folder + "/" + std::string(kLogFileName) : std::string();
}

// Everything the running app is made of, declared in the order each needs
// the ones before it.
struct Session {
  GLibLoop loop;
  DesktopClipboard clipboard{loop};
  DesktopDeepLinks deepLinks;
  const platform::SystemClock clock;
  platform::SystemRandom random;
  const std::shared_ptr<data::DiskInterface> disk = std::make_shared<data::RealDisk>();
  MainWindow window;
  ui::LauncherHost host;
  std::unique_ptr<TrayIcon> tray;
  std::unique_ptr<GlobalShortcut> shortcut;
  std::unique_ptr<VisibleTextProbe> probe;

  Session(GtkApplication* application, AppLogger& logger, Clock::time_point started,
          const std::string& dataPath, const std::string& autostartPath)
      : window(application, logger, started),
        host(ui::HostPlatform{loop, clipboard, window, deepLinks, clock, random}, disk, dataPath,
             std::make_unique<ui::AutostartEntry>(disk, autostartPath, runningProgramPath())) {
    host.launcher().runInBackground(ui::kBackgroundRunBytes);
    host.start();
    window.attach(host.launcher());
    window.onFocusGained([this] { clipboard.focusGained(); });
    probe = VisibleTextProbe::fromEnvironment(
        [this](std::function<void(std::string)> done) { window.readVisibleText(std::move(done)); });
  }

  // The page lets go of the launcher before the host (and with it the data
  // file, which saves what is left) goes.
  ~Session() {
    probe.reset();
    shortcut.reset();
    tray.reset();
    window.detach();
  }
};

class DesktopApp {
 public:
  DesktopApp() : logger_(logFilePath()) {}

  int run(const QuorvixOptions& options);

 private:
  // True when the request went to a running instance, or needs no instance.
  bool handOverRequest(QuorvixOptions::WindowRequest request);
  int takeCommandLine(const std::vector<std::string>& urls);
  std::expected<void, std::string> startUp();
  void fail(const std::string& error);
  // The page names `quorvix --toggle` where it would name the shortcut.
  void adviseBindingToggle();
  void showWindow();
  void hideWindow();
  void toggleWindow();
  void quit();

  static int onCommandLine(GApplication*, GApplicationCommandLine* line, gpointer data);
  static void onShutdown(GApplication*, gpointer data);
  // Activating the running app (from a launcher or over D-Bus) shows
  // nothing: only the tray menu and the shortcut bring the window back.
  static void onActivate(GApplication*, gpointer) {}
  static void onShowAction(GSimpleAction*, GVariant*, gpointer data);
  static void onHideAction(GSimpleAction*, GVariant*, gpointer data);
  static void onToggleAction(GSimpleAction*, GVariant*, gpointer data);
  static void onQuitAction(GSimpleAction*, GVariant*, gpointer data);
  static gboolean onStopSignal(gpointer data);

  Clock::time_point started_ = Clock::now();
  AppLogger logger_;
  GtkApplication* application_ = nullptr;
  bool startHidden_ = false;
  std::unique_ptr<Session> session_;
};

int DesktopApp::run(const QuorvixOptions& options) {
  const auto& urls = options.urls;
  startHidden_ = options.hidden;
  // The window's class and the desktop entry's StartupWMClass agree.
  g_set_prgname("quorvix");
  adoptActivationToken();
  // Without a display there is nothing to show; say so plainly rather than
  // let the toolkit end the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    fail("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
    return 1;
  }
  application_ = gtk_application_new(platform::kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
  GApplication* app = G_APPLICATION(application_);
  g_signal_connect(app, "command-line", G_CALLBACK(onCommandLine), this);
  g_signal_connect(app, "shutdown", G_CALLBACK(onShutdown), this);
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), this);

  const GActionEntry actions[] = {
      {"show", onShowAction, nullptr, nullptr, nullptr, {}},
      {"hide", onHideAction, nullptr, nullptr, nullptr, {}},
      {"toggle", onToggleAction, nullptr, nullptr, nullptr, {}},
      {"quit", onQuitAction, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app), actions, G_N_ELEMENTS(actions), this);
  const char* quitKeys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(application_, "app.quit", quitKeys);

  if (options.request != QuorvixOptions::WindowRequest::None && handOverRequest(options.request)) {
    g_object_unref(application_);
    return 0;
  }

  const guint onInterrupt = g_unix_signal_add(SIGINT, onStopSignal, this);
  const guint onTerminate = g_unix_signal_add(SIGTERM, onStopSignal, this);

  // The running instance receives the links of every later start through
  // the command line it is handed.
  std::vector<std::string> arguments{"quorvix"};
  arguments.insert(arguments.end(), urls.begin(), urls.end());
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int status = g_application_run(app, static_cast<int>(arguments.size()), argv.data());

  g_source_remove(onInterrupt);
  g_source_remove(onTerminate);
  session_.reset();  // in case the app ended without its shutdown
  g_object_unref(application_);
  return status;
}

bool DesktopApp::handOverRequest(QuorvixOptions::WindowRequest request) {
  using Request = QuorvixOptions::WindowRequest;
  GApplication* app = G_APPLICATION(application_);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    // No session bus: nothing runs that could take the request; a request
    // to show starts this instance instead.
    logger_.info(std::string("no running instance to ask: ") + error->message);
    g_error_free(error);
    return request == Request::Hide;
  }
  if (!g_application_get_is_remote(app)) return request == Request::Hide;
  const char* action = request == Request::Toggle ? "toggle"
                       : request == Request::Show ? "show"
                                                  : "hide";
  g_action_group_activate_action(G_ACTION_GROUP(app), action, nullptr);
  // The call is queued on the bus connection; it must leave before we do.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return true;
}

int DesktopApp::takeCommandLine(const std::vector<std::string>& urls) {
  if (!session_) {
    if (auto started = startUp(); !started) {
      fail(started.error());
      return 1;
    }
  }
  session_->deepLinks.deliver(urls);
  return 0;
}

std::expected<void, std::string> DesktopApp::startUp() {
  const auto dataPath = data::dataFilePath(data::processEnvironment);
  if (!dataPath) return std::unexpected(dataPath.error());
  // The window is made hidden and starts loading the page at once.
  const auto autostartPath = ui::autostartEntryPath(data::processEnvironment);
  if (!autostartPath) return std::unexpected(autostartPath.error());
  session_ = std::make_unique<Session>(application_, logger_, started_, *dataPath, *autostartPath);
  g_application_hold(G_APPLICATION(application_));

  auto tray =
      TrayIcon::create(TrayActions{.show = [this] { showWindow(); }, .quit = [this] { quit(); }});
  if (!tray) return std::unexpected(tray.error());
  session_->tray = std::move(*tray);

  auto shortcut = GlobalShortcut::create(
      [this](std::uint32_t time, const std::string& activationToken) {
        if (session_) session_->window.toggle(time, activationToken);
      },
      [this](const std::string& why) {
        logger_.info("the global shortcut is gone (" + why + "); " +
                     std::string(kBindToggleAdvice));
        adviseBindingToggle();
      });
  if (shortcut) {
    logger_.info("Global shortcut: " + (*shortcut)->trigger() + " shows or hides Quorvix");
    session_->shortcut = std::move(*shortcut);
  } else if (shortcut.error().kind == ShortcutFailure::Kind::Held) {
    return std::unexpected(shortcut.error().message);
  } else {
    // A desktop without global shortcuts is no reason not to run.
    logger_.info("no global shortcut on this desktop (" + shortcut.error().message + "); " +
                 std::string(kBindToggleAdvice));
    adviseBindingToggle();
  }

  if (!startHidden_) session_->window.present();
  installQx(
      resourceDirectory(runningProgramPath()), qxCandidates(data::processEnvironment("HOME")),
      [this](std::string_view line) { logger_.info(line); }, data::processEnvironment("PATH"));
  return {};
}

void DesktopApp::adviseBindingToggle() {
  if (session_) {
    session_->window.describeShortcut(
        "quorvix --toggle",
        "Toggle the app: bind this command to a key in your desktop's settings");
  }
}

void DesktopApp::fail(const std::string& error) {
  logger_.fatal("running the application failed: " + error);
  session_.reset();
  if (application_ != nullptr) g_application_quit(G_APPLICATION(application_));
}

void DesktopApp::showWindow() {
  if (session_) session_->window.present();
}

void DesktopApp::hideWindow() {
  if (session_) session_->window.hide();
}

void DesktopApp::toggleWindow() {
  if (session_) session_->window.toggle(GDK_CURRENT_TIME);
}

void DesktopApp::quit() {
  g_application_quit(G_APPLICATION(application_));
}

int DesktopApp::onCommandLine(GApplication*, GApplicationCommandLine* line, gpointer data) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) urls.emplace_back(argv[i]);
  g_strfreev(argv);
  int status = 1;
  guardedCall([&] { status = static_cast<DesktopApp*>(data)->takeCommandLine(urls); });
  return status;
}

void DesktopApp::onShutdown(GApplication*, gpointer data) {
  guardedCall([&] {
    auto* self = static_cast<DesktopApp*>(data);
    if (self->session_) self->session_->clipboard.keepAfterExit();
    self->session_.reset();
  });
}

void DesktopApp::onShowAction(GSimpleAction*, GVariant*, gpointer data) {
  guardedCall([&] { static_cast<DesktopApp*>(data)->showWindow(); });
}

void DesktopApp::onHideAction(GSimpleAction*, GVariant*, gpointer data) {
  guardedCall([&] { static_cast<DesktopApp*>(data)->hideWindow(); });
}

void DesktopApp::onToggleAction(GSimpleAction*, GVariant*, gpointer data) {
  guardedCall([&] { static_cast<DesktopApp*>(data)->toggleWindow(); });
}

void DesktopApp::onQuitAction(GSimpleAction*, GVariant*, gpointer data) {
  guardedCall([&] { static_cast<DesktopApp*>(data)->quit(); });
}

gboolean DesktopApp::onStopSignal(gpointer data) {
  guardedCall([&] { static_cast<DesktopApp*>(data)->quit(); });
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runDesktopApp(const QuorvixOptions& options) {
  DesktopApp app;
  return app.run(options);
}

}  // namespace quorvix::shell
