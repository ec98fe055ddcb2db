/*
 * Registers one global shortcut over the session bus and turns the portal's signals into the
 * caller's callbacks. createPortalShortcut opens the bus and runs bind, which makes two requests
 * in turn, one for a session and one to bind the key in it; each blocks in Portal::request until
 * its Response signal or a timeout. After that, control comes from signals alone: a press goes
 * through onActivated, a loss through loseShortcut. The session path ties these together, as
 * presses are matched against it and a non-empty one means there is a session to close.
 */
#include "shell/shortcut_portal.h"

#include <gio/gio.h>

#include <chrono>
#include <utility>

#include "shell/guarded_call.h"

namespace quorvix::shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
constexpr const char* kShortcutId = "toggle-window";
// The portal may ask the user to confirm the binding; past this, start-up
// gives up rather than hang.
constexpr std::chrono::seconds kAnswerTimeout{90};

using Kind = ShortcutFailure::Kind;

// Takes over `error` and frees it, so the caller must not use it afterwards. A null one is
// allowed: "CreateSession" then gives "CreateSession: no answer".
std::string errorText(const char* what, GError* error) {
  std::string text = std::string(what) + ": " + (error != nullptr ? error->message : "no answer");
  g_clear_error(&error);
  return text;
}

std::unexpected<ShortcutFailure> failure(Kind kind, std::string message) {
  return std::unexpected(ShortcutFailure{kind, std::move(message)});
}

// What one portal request answered: its response code (0 is success) and
// its results.
struct Answer {
  bool done = false;
  bool timedOut = false;
  guint32 response = 2;
  GVariant* results = nullptr;  // ours

  ~Answer() {
    if (results != nullptr) g_variant_unref(results);
  }
};

// `data` is the Answer on request's stack, so the subscription has to end before request returns.
void onResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  // A second answer would overwrite `results` and leak the first reference, since "@a{sv}" stores
  // a new one.
  if (answer->done) return;
  g_variant_get(parameters, "(u@a{sv})", &answer->response, &answer->results);
  answer->done = true;
}

gboolean onTimeout(gpointer data) {
  static_cast<Answer*>(data)->timedOut = true;
  return G_SOURCE_REMOVE;
}

class Portal {
 public:
  explicit Portal(GDBusConnection* bus) : bus_(bus) {
    // Request paths are named after our unique bus name: ":1.42" gives
    // "1_42".
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    sender_ = std::move(sender);
  }

  // Calls `method` with `parameters` (whose options carry `token` as their
  // handle_token) and waits for the request's answer.
  std::expected<GVariant*, ShortcutFailure> request(const char* method, GVariant* parameters,
                                                    const std::string& token) {
    // The portal puts the token last in the request's path, so the path is known before the call:
    // sender "1_42" and token "quorvix_open" give
    // "/org/freedesktop/portal/desktop/request/1_42/quorvix_open".
    const std::string requestPath = std::string(kPortalPath) + "/request/" + sender_ + "/" + token;
    Answer answer;
    // Subscribed before the call, so that a quick answer is not missed.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_, kPortalName, kRequestInterface, "Response", requestPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onResponse, &answer, nullptr);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, kPortalName, kPortalPath, kShortcutsInterface, method, parameters,
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
      // No portal, a portal without the interface, or one that fails the
      // call: all mean this desktop registers no shortcut for us.
      g_dbus_connection_signal_unsubscribe(bus_, subscription);
      return failure(Kind::Unavailable, errorText(method, error));
    }
    g_variant_unref(reply);
    // Both the timer and the signal arrive through the main context, which the loop has to keep
    // turning. Other sources on it run meanwhile, so app callbacks can be entered before request
    // returns.
    const guint timer =
        g_timeout_add_seconds(static_cast<guint>(kAnswerTimeout.count()), onTimeout, &answer);
    while (!answer.done && !answer.timedOut) g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself by returning G_SOURCE_REMOVE, so its id must
    // not be removed again.
    if (!answer.timedOut) g_source_remove(timer);
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    // An answer that came in the same turn as the timeout still counts, since `done` decides here.
    if (!answer.done) {
      return failure(Kind::Unavailable, std::string(method) + ": the portal did not answer");
    }
    if (answer.response != 0) {
      return failure(Kind::Unavailable,
                     std::string(method) + (answer.response == 1 ? ": declined by the user"
                                                                 : ": refused by the portal"));
    }
    // The reference passes to the caller, who must unref it; clearing the field keeps ~Answer from
    // dropping it first.
    GVariant* results = answer.results;
    answer.results = nullptr;
    return results;
  }

 private:
  GDBusConnection* bus_;
  std::string sender_;
};

class PortalShortcut final : public GlobalShortcut {
 public:
  PortalShortcut(GDBusConnection* bus, Pressed pressed, Lost lost)
      : bus_(bus), pressed_(std::move(pressed)), lost_(std::move(lost)) {}

  ~PortalShortcut() override {
    // The handlers hold a bare `this`, so they go first; signals set off by our own Close cannot
    // then reach a half-destroyed object.
    if (watch_ != 0) g_bus_unwatch_name(watch_);
    if (closed_ != 0) g_dbus_connection_signal_unsubscribe(bus_, closed_);
    if (activated_ != 0) g_dbus_connection_signal_unsubscribe(bus_, activated_);
    if (!session_.empty()) {
      // Sent without waiting for a reply, so the flush below is what gets the message out before
      // the process may exit.
      g_dbus_connection_call(bus_, kPortalName, session_.c_str(), "org.freedesktop.portal.Session",
                             "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                             nullptr, nullptr);
      g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    }
    g_object_unref(bus_);
  }

  std::string trigger() const override {
    return trigger_.empty() ? std::string("the key set in the desktop's settings") : trigger_;
  }

  // The session must exist before anything is bound in it, and watching starts only after success,
  // so a failure here comes back as an error and not through `lost_`. On an early return the
  // destructor closes whatever session was made.
  std::expected<void, ShortcutFailure> bind() {
    Portal portal(bus_);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // The same token must be passed to request, which builds the signal path from it; a mismatch
    // would leave it waiting until the timeout.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string("quorvix_open"));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string("quorvix_session"));
    auto created =
        portal.request("CreateSession", g_variant_new("(a{sv})", &options), "quorvix_open");
    if (!created) return std::unexpected(created.error());
    GVariant* handle = g_variant_lookup_value(*created, "session_handle", nullptr);
    // The handle is accepted as a string or an object path; g_variant_get_string reads both, and
    // another type leaves `session_` empty and fails below.
    if (handle != nullptr && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                              g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
      session_ = g_variant_get_string(handle, nullptr);
    }
    if (handle != nullptr) g_variant_unref(handle);
    g_variant_unref(*created);
    if (session_.empty()) return failure(Kind::Unavailable, "CreateSession: no session");

    // Subscribed before binding so that a press right after it is not lost. `this` is the
    // handler's data, so the object must stay at one address.
    activated_ = g_dbus_connection_signal_subscribe(
        bus_, kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onActivated, this, nullptr);

    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&shortcut, "{sv}", "description",
                          g_variant_new_string("Show or hide Quorvix"));
    g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger",
                          g_variant_new_string("LOGO+SHIFT+space"));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // Adding the inner builder ends it, and g_variant_new ends the outer ones, so none may be
    // added to afterwards or needs clearing.
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &shortcut);
    GVariantBuilder bindOptions;
    g_variant_builder_init(&bindOptions, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&bindOptions, "{sv}", "handle_token",
                          g_variant_new_string("quorvix_bind"));
    auto bound = portal.request(
        "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &bindOptions),
        "quorvix_bind");
    if (!bound) return std::unexpected(bound.error());
    const bool listed = readBoundShortcut(*bound);
    g_variant_unref(*bound);
    if (!listed) {
      return failure(Kind::Held,
                     "BindShortcuts: the portal left Super+Shift+Space unbound (another program "
                     "may hold it)");
    }
    watchPortal();
    return {};
  }

 private:
  // Finds our shortcut among those the portal bound and notes its trigger:
  // the user may have chosen another key than ours in the desktop's
  // settings, and that choice stands.
  bool readBoundShortcut(GVariant* results) {
    GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (list == nullptr) return false;
    bool found = false;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const gchar* id = nullptr;
    GVariant* details = nullptr;
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
      if (g_strcmp0(id, kShortcutId) == 0) {
        found = true;
        const gchar* trigger = nullptr;
        // Copied into `trigger_`, as the text belongs to `details`, which is dropped below.
        // Without it trigger() falls back to its general phrase.
        if (g_variant_lookup(details, "trigger_description", "&s", &trigger)) trigger_ = trigger;
      }
      g_variant_unref(details);
    }
    g_variant_unref(list);
    return found;
  }

  // A portal that goes away, or closes our session, takes the shortcut
  // with it; the app runs on and says so once.
  void watchPortal() {
    closed_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kSessionInterface, "Closed",
                                                 session_.c_str(), nullptr,
                                                 G_DBUS_SIGNAL_FLAGS_NONE, onClosed, this, nullptr);
    // The watcher also reports a name with no owner at the start, so a portal that went away
    // before this line still ends in onVanished.
    watch_ = g_bus_watch_name_on_connection(bus_, kPortalName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                            nullptr, onVanished, this, nullptr);
  }

  void loseShortcut(const char* why) {
    if (gone_) return;
    // Set before the callback: a portal that closes the session and then leaves would otherwise be
    // reported twice.
    gone_ = true;
    session_.clear();  // nothing left to close
    if (lost_) lost_(why);
  }

  static void onClosed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, gpointer data) {
    guardedCall(
        [&] { static_cast<PortalShortcut*>(data)->loseShortcut("the desktop portal closed it"); });
  }

  static void onVanished(GDBusConnection*, const gchar*, gpointer data) {
    guardedCall(
        [&] { static_cast<PortalShortcut*>(data)->loseShortcut("the desktop portal went away"); });
  }

  static void onActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    guardedCall([&] {
      auto* self = static_cast<PortalShortcut*>(data);
      const gchar* session = nullptr;
      const gchar* id = nullptr;
      GVariant* options = nullptr;
      g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, &options);
      // Newer portals hand over an activation token with the press.
      const gchar* token = nullptr;
      if (!g_variant_lookup(options, "activation_token", "&s", &token)) token = "";
      // The signal comes from the portal's common path, so the session and the id are what tie a
      // press to this shortcut; after a loss none passes.
      if (!self->gone_ && self->session_ == session && g_strcmp0(id, kShortcutId) == 0) {
        self->pressed_(0, token);
      }
      // Dropped after the callback, as `token` may point into it.
      g_variant_unref(options);
    });
  }

  GDBusConnection* bus_;  // ours
  Pressed pressed_;
  Lost lost_;
  std::string session_;
  std::string trigger_;
  guint activated_ = 0;
  guint closed_ = 0;
  guint watch_ = 0;
  bool gone_ = false;
};

}  // namespace

std::expected<std::unique_ptr<GlobalShortcut>, ShortcutFailure> createPortalShortcut(
    GlobalShortcut::Pressed pressed, GlobalShortcut::Lost lost) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    return failure(Kind::Unavailable,
                   errorText("cannot register the global shortcut: no session bus", error));
  }
  // The shortcut takes over the bus reference here, so a failed bind releases it and closes any
  // session through the destructor.
  auto shortcut = std::make_unique<PortalShortcut>(bus, std::move(pressed), std::move(lost));
  if (auto bound = shortcut->bind(); !bound) {
    return failure(
        bound.error().kind,
        "cannot register the global shortcut through the desktop portal: " + bound.error().message);
  }
  return shortcut;
}

}  // namespace quorvix::shell
