// A stand-in for a desktop portal that offers global shortcuts, owning
// org.freedesktop.portal.Desktop on the session bus of a test, where no
// desktop provides one. It answers CreateSession and BindShortcuts the way
// the portal does (a request object whose Response signal carries the
// results) and prints each call it takes on standard output, one line each.
//
//   portal_standin grant TRIGGER   binds every shortcut asked for, to
//                                  TRIGGER (the key the user chose)
//   portal_standin refuse          answers BindShortcuts with a refusal
//   portal_standin unbound         answers it, but binds nothing
//
// SIGUSR1 presses the bound shortcut (Activated, then Deactivated);
// SIGTERM leaves the bus, as a portal that goes away.

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

// main keeps the one instance on its stack and passes its address to the GLib callbacks. They all
// run from the main loop's thread, so the strings need no lock. session and shortcut hold just the
// latest value: after binding "a" and then "b", a press reports "b".
struct StandIn {
  std::string mode;
  std::string trigger;
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  std::string client;   // the unique name of the last caller
  std::string session;  // the session handed out
  std::string shortcut;
};

// Flushed per line, because standard output into a pipe is block-buffered and a waiting test would
// not see the line until exit.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The portal names request and session objects after the caller's unique
// name, ":1.42" as "1_42", and the token the caller chose.
std::string objectPath(const char* kind, const char* sender, const char* token) {
  // Skips the leading colon. Elements of an object path allow just letters, digits and
  // underscores, so the dots go as well. The token must not be empty, since a path may not end in
  // a slash.
  std::string name = sender + 1;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return std::string(kPath) + "/" + kind + "/" + name + "/" + token;
}

std::string option(GVariant* options, const char* key) {
  // "&s" borrows the text from the variant, and the returned string copies it, so callers may
  // release options afterwards. A missing key, or a value that is not a string, gives "".
  const char* value = nullptr;
  return g_variant_lookup(options, key, "&s", &value) ? value : "";
}

// Consumes the floating results. The signal goes to self.client alone, so onCall has to store the
// sender before it gets here. Response 0 goes with an accepted call, 2 with a refused one.
void respond(StandIn& self, const std::string& request, guint32 response, GVariant* results) {
  g_dbus_connection_emit_signal(self.bus, self.client.c_str(), request.c_str(),
                                "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(u@a{sv})", response, results), nullptr);
}

void onCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) noexcept {
  auto& self = *static_cast<StandIn*>(data);
  self.client = sender;
  GVariantDict results;
  g_variant_dict_init(&results, nullptr);
  // Whatever is not CreateSession is handled as BindShortcuts below. That holds because GDBus
  // turns away methods absent from kIntrospection, which declares these two. A method added there
  // needs its own branch here.
  if (g_strcmp0(method, "CreateSession") == 0) {
    GVariant* options = g_variant_get_child_value(parameters, 0);
    const std::string request =
        objectPath("request", sender, option(options, "handle_token").c_str());
    self.session = objectPath("session", sender, option(options, "session_handle_token").c_str());
    g_variant_unref(options);
    say("CreateSession " + self.session);
    // The reply with the request path is queued before the Response signal, so the client learns
    // the handle before its results. BindShortcuts keeps the same order.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    g_variant_dict_insert(&results, "session_handle", "s", self.session.c_str());
    respond(self, request, 0, g_variant_dict_end(&results));
    return;
  }
  // BindShortcuts
  const gchar* session = nullptr;
  GVariant* shortcuts = nullptr;
  const gchar* parent = nullptr;
  GVariant* options = nullptr;
  // "&" items are borrowed from parameters and must not be freed. "@" items are new references, so
  // shortcuts and options are each released below.
  g_variant_get(parameters, "(&o@a(sa{sv})&s@a{sv})", &session, &shortcuts, &parent, &options);
  const std::string request =
      objectPath("request", sender, option(options, "handle_token").c_str());
  g_variant_unref(options);
  GVariantBuilder bound;
  g_variant_builder_init(&bound, G_VARIANT_TYPE("a(sa{sv})"));
  GVariantIter iter;
  g_variant_iter_init(&iter, shortcuts);
  const gchar* id = nullptr;
  GVariant* details = nullptr;
  // Runs in every mode, so a test sees the requested ids and triggers printed even when the answer
  // is a refusal. Each pass gets its own reference to details, released at the end of the pass.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &details)) {
    say(std::string("BindShortcuts ") + id + " " + option(details, "preferred_trigger"));
    self.shortcut = id;
    GVariantDict described;
    g_variant_dict_init(&described, nullptr);
    g_variant_dict_insert(&described, "description", "s", option(details, "description").c_str());
    g_variant_dict_insert(&described, "trigger_description", "s", self.trigger.c_str());
    g_variant_builder_add(&bound, "(s@a{sv})", id, g_variant_dict_end(&described));
    g_variant_unref(details);
  }
  g_variant_unref(shortcuts);
  GVariant* list = g_variant_builder_end(&bound);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  // A session path other than the latest one handed out is refused in every mode: after two
  // CreateSession calls, binding on the first gets response 2.
  if (self.mode == "refuse" || g_strcmp0(session, self.session.c_str()) != 0) {
    // The list is still floating because no container took it. Sinking it first turns that into a
    // real reference, which the unref then frees.
    g_variant_unref(g_variant_ref_sink(list));
    respond(self, request, 2, g_variant_dict_end(&results));
  } else if (self.mode == "unbound") {
    g_variant_unref(g_variant_ref_sink(list));
    respond(self, request, 0, g_variant_dict_end(&results));
  } else {
    // The dictionary takes over the floating list, so this branch has nothing to release.
    g_variant_dict_insert_value(&results, "shortcuts", list);
    respond(self, request, 0, g_variant_dict_end(&results));
  }
}

// version is the one property declared, so the name needs no check.
GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GError**, gpointer) noexcept {
  return g_variant_new_uint32(1);
}

gboolean onPress(gpointer data) noexcept {
  auto& self = *static_cast<StandIn*>(data);
  say("press " + self.shortcut);
  // Microseconds become milliseconds: 1,700,000 gives 1,700. The cast matters because "t" reads a
  // 64-bit unsigned value from the variable arguments.
  const auto now = static_cast<guint64>(g_get_real_time() / 1000);
  // Both signals carry the same time and go out with no destination, as a broadcast, unlike
  // Response. A session must exist by now, as "o" accepts just a valid object path.
  for (const char* signal : {"Activated", "Deactivated"}) {
    g_dbus_connection_emit_signal(
        self.bus, nullptr, kPath, kInterface, signal,
        g_variant_new("(ost@a{sv})", self.session.c_str(), self.shortcut.c_str(), now,
                      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
        nullptr);
  }
  // Keeps the signal source installed, so that each later SIGUSR1 presses again.
  return G_SOURCE_CONTINUE;
}

gboolean onStop(gpointer data) noexcept {
  g_main_loop_quit(static_cast<StandIn*>(data)->loop);
  return G_SOURCE_REMOVE;
}

// The object is registered before the name is requested, so a test that has read "ready" can call
// at once.
void onNameAcquired(GDBusConnection*, const gchar*, gpointer) noexcept {
  say("ready");
}

// Comes when another process holds the name or the connection closes. main still returns 0 then,
// so this printed line is what tells the failure.
void onNameLost(GDBusConnection*, const gchar* name, gpointer data) noexcept {
  say(std::string("cannot own ") + name);
  g_main_loop_quit(static_cast<StandIn*>(data)->loop);
}

}  // namespace

// Exits with 2 on missing arguments and 1 without a bus. onCall treats a mode other than "refuse"
// and "unbound" as a grant, and without TRIGGER the trigger description is empty.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: portal_standin grant TRIGGER | refuse | unbound\n");
    return 2;
  }
  StandIn self;
  self.mode = argv[1];
  self.trigger = argc > 2 ? argv[2] : "";
  self.loop = g_main_loop_new(nullptr, FALSE);
  GError* error = nullptr;
  self.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (self.bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  const GDBusInterfaceVTable vtable{onCall, onGetProperty, nullptr, {}};
  g_dbus_connection_register_object(self.bus, kPath, node->interfaces[0], &vtable, &self, nullptr,
                                    nullptr);
  g_bus_own_name_on_connection(self.bus, "org.freedesktop.portal.Desktop",
                               G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired, onNameLost, &self,
                               nullptr);
  // GLib runs these callbacks from the main loop, not inside the signal handler, so they are free
  // to print and to use the bus.
  g_unix_signal_add(SIGUSR1, onPress, &self);
  g_unix_signal_add(SIGTERM, onStop, &self);
  g_unix_signal_add(SIGINT, onStop, &self);
  g_main_loop_run(self.loop);
  // Emitting a signal merely queues it for GDBus's worker thread. Without the flush, the last
  // messages could be lost at exit.
  g_dbus_connection_flush_sync(self.bus, nullptr, nullptr);
  g_object_unref(self.bus);
  g_dbus_node_info_unref(node);
  return 0;
}
