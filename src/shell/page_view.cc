/*
 * Shows the embedded page in a WebKit view and connects it to the launcher. The page posts events
 * through a script message handler, and answers go back as scripts that carry a snapshot. Each
 * document that starts loading while a launcher is attached gets a fresh session and receives
 * nothing until its hello; from then on events and launcher changes set one dirty mark, and an
 * idle run sends one snapshot for all of them. When the page's process ends, the page is loaded
 * again within a limit, with the launcher's state intact. WebKit's signals hold a raw Impl
 * pointer, so the destructor disconnects them before releasing the view.
 */
#include "shell/page_view.h"

#include <fmt/format.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "json/json_reader.h"
#include "shell/app_logger.h"
#include "shell/embedded_page.h"
#include "shell/guarded_call.h"
#include "shell/idle_once.h"
#include "shell/restart_budget.h"
#include "shell/view_policy.h"
#include "ui/launcher.h"
#include "ui/page_session.h"

namespace quorvix::shell {

namespace {

// The signal names in build() and timeKeys() and the scripts below spell the handler names out
// again; a name changed in one place alone leaves its messages unheard.
constexpr const char* kPageHandler = "quorvix";
// A page process that ends this often is not started again.
constexpr int kPageEndsAllowed = 3;
// The error in onPageProcessGone() says "within a minute" in words and has to change together with
// this span.
constexpr std::chrono::minutes kPageEndsSpan{1};
// Told by our own script, not the page, when the first frame is on screen.
constexpr const char* kFrameHandler = "quorvixFrame";
// A first animation callback runs before its frame is painted. The second, nested one runs at the
// start of the next frame, when the first has been produced.
constexpr const char* kFrameScript =
    "requestAnimationFrame(() => requestAnimationFrame(() => "
    "window.webkit.messageHandlers.quorvixFrame.postMessage('')));";

// For the desktop bench, only when QUORVIX_KEY_TIMES is set: for each key
// the page reports the time from its keydown to the first change of the
// suggestion rows that follows, and the log records it.
constexpr const char* kKeyTimesVariable = "QUORVIX_KEY_TIMES";
constexpr const char* kKeyTimesHandler = "quorvixKeyTimes";
// Listens in the capture phase, so the clock starts before handlers on the page's elements. A key
// at 100.0 and a row change at 112.3 post "12.3"; further changes post nothing until another key.
// A key that changes no row leaves the clock running until a change comes or the next key restarts
// it. The observer needs the suggestions element to exist, hence the injection at the document's
// end.
constexpr const char* kKeyTimesScript =
    "(() => { let started = null;"
    " addEventListener('keydown', () => { started = performance.now(); }, true);"
    " new MutationObserver(() => { if (started === null) return;"
    "  const ms = performance.now() - started; started = null;"
    "  window.webkit.messageHandlers.quorvixKeyTimes.postMessage(ms.toFixed(1)); })"
    " .observe(document.getElementById('suggestions'),"
    "  { childList: true, subtree: true, characterData: true, attributes: true }); })();";

// What a person sees: the text of every part of the window that is drawn,
// leaving out the region only a screen reader hears; the box's text, which
// no element's text holds; the element with the focus; the colour theme;
// and where each button or row that takes a click sits, by its label.
constexpr const char* kVisibleTextScript = R"js(
(() => {
  const drawn = (node) => node.id !== "announcer" && getComputedStyle(node).display !== "none";
  const app = document.getElementById("app");
  const focus = document.activeElement;
  const places = [...document.querySelectorAll("[data-target], button")].flatMap((node) => {
    const box = node.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return [];
    const label = (node.innerText || node.getAttribute("aria-label") || "").trim();
    return [{ label, x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) }];
  });
  return JSON.stringify({
    text: app ? [...app.children].filter(drawn).map((node) => node.innerText).join("\n") : "",
    box: document.getElementById("input")?.value ?? "",
    focus: focus?.id ?? "",
    theme: document.documentElement.dataset.theme ?? "",
    places,
  });
})())js";

// Null and values that are not strings give an empty text. The C string belongs to the caller and
// is freed once copied.
std::string stringOf(JSCValue* value) {
  if (value == nullptr || !jsc_value_is_string(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

std::string messageText(WebKitJavascriptResult* result) {
  return stringOf(webkit_javascript_result_get_js_value(result));
}

// The page's own bytes, with headers that keep it from loading anything.
void servePage(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // g_strcmp0 accepts a null path, which then counts as not found.
  if (g_strcmp0(path, "/") != 0 && g_strcmp0(path, "/index.html") != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file");
    webkit_uri_scheme_request_finish_error(request, error);
    // The request does not take the error over, so it is freed here.
    g_error_free(error);
    return;
  }
  const std::string_view page = embeddedPage();
  // The stream reads the bytes in place and, with no free function given, leaves them to their
  // owner; they must stay valid until WebKit has read them.
  GInputStream* stream = g_memory_input_stream_new_from_data(page.data(), page.size(), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(page.size()));
  webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(pageContentSecurityPolicy()).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now, so ours can go.
  g_object_unref(response);
  g_object_unref(stream);
}

// The caller owns the returned settings; build() drops that reference once the view holds its own.
WebKitSettings* lockedDownSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_spatial_navigation(settings, FALSE);
  webkit_settings_set_enable_tabs_to_links(settings, FALSE);
  webkit_settings_set_enable_caret_browsing(settings, FALSE);
  // The page is a few flat layers: drawing it without a GL context starts
  // it sooner and keeps the page's process smaller.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

struct PageView::Impl {
  AppLogger& logger;
  std::chrono::steady_clock::time_point started;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitWebView* view = nullptr;  // our reference
  // Null before attach() and after detach(). Not owned.
  ui::Launcher* launcher = nullptr;
  std::unique_ptr<ui::PageSession> session;
  bool pageReady = false;  // the page has said hello and can receive
  // A snapshot is owed. The mark stays set while the page is not ready.
  bool dirty = false;
  bool drawnOnce = false;
  std::string shortcutScript;  // run on every new page once it is ready
  IdleOnce sends{nullptr, [this] { sendDue(); }};
  RestartBudget pageRestarts{kPageEndsAllowed, kPageEndsSpan};

  Impl(AppLogger& logger, std::chrono::steady_clock::time_point started)
      : logger(logger), started(started) {}

  void build();
  void timeKeys();
  void receive(std::string_view message);
  void pageDrawn();
  void newDocument();
  void startSession();
  void sendDue();
  void send(const std::string& message);
  void runScript(const std::string& script);

  static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->receive(messageText(result)); });
  }
  static void onFrame(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->pageDrawn(); });
  }
  static void onKeyTime(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    guardedCall([&] {
      static_cast<Impl*>(data)->logger.info(fmt::format("Key to rows {} ms", messageText(result)));
    });
  }
  // TRUE means the decision was made here, FALSE leaves it to WebKit. The view may navigate to the
  // page's own addresses and nowhere else, a missing address counts as foreign, and requests for
  // new windows are refused.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && isPageUri(uri)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      default:
        return FALSE;
    }
  }
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer) {
    // TRUE tells WebKit the menu was dealt with, so none appears.
    return TRUE;
  }
  static void onZoom(GObject* view, GParamSpec*, gpointer) {
    auto* web = WEBKIT_WEB_VIEW(view);
    // Setting the level raises this signal again, and the comparison ends the loop: 1.1 is set to
    // 1.0, and the second call finds 1.0 and stops.
    if (webkit_web_view_get_zoom_level(web) != 1.0) webkit_web_view_set_zoom_level(web, 1.0);
  }
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_STARTED) guardedCall([&] { static_cast<Impl*>(data)->newDocument(); });
  }
  // A crashed or killed page process: show the page again, with the state
  // the launcher still holds.
  static void onPageProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                gpointer data) {
    guardedCall([&] {
      auto* impl = static_cast<Impl*>(data);
      // Asked once per ended process, since the budget is told the time of each end; when it
      // refuses, the view stays without a page.
      if (!impl->pageRestarts.allowAfterEnd(std::chrono::steady_clock::now())) {
        impl->logger.error(fmt::format(
            "The page's process ended {} times within a minute; it is not started again",
            kPageEndsAllowed));
        return;
      }
      impl->logger.warn("The page's process ended; loading the page again");
      // Starting this load reaches onLoadChanged(), which gives the new document its own session
      // on the same launcher.
      webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
    });
  }
};

// Sets up everything the first document depends on before loading it: the scheme that serves it,
// the message handlers, the injected scripts and the signals. The load has to stay last.
void PageView::Impl::build() {
  // Nothing is kept on disk: no cache, no cookies, no local storage.
  context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), servePage, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());

  content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so that a message cannot arrive with nobody
  // listening.
  g_signal_connect(content, "script-message-received::quorvix", G_CALLBACK(onMessage), this);
  g_signal_connect(content, "script-message-received::quorvixFrame", G_CALLBACK(onFrame), this);
  webkit_user_content_manager_register_script_message_handler(content, kPageHandler);
  webkit_user_content_manager_register_script_message_handler(content, kFrameHandler);
  WebKitUserScript* frameScript =
      webkit_user_script_new(kFrameScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, frameScript);
  webkit_user_script_unref(frameScript);
  // Has to come before the load below, because added scripts run in documents loaded afterwards.
  if (g_getenv(kKeyTimesVariable) != nullptr) timeKeys();

  WebKitSettings* settings = lockedDownSettings();
  // The context and the content manager can be given to a view only while it is constructed. A new
  // widget's reference is floating; sinking it makes it ours, so the view outlives its removal
  // from a container until the destructor lets it go.
  view = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                        context, "user-content-manager", content,
                                                        "settings", settings, nullptr)));
  g_object_unref(settings);
  // The page's own background until its first frame: no white flash.
  const GdkRGBA background{8 / 255.0, 9 / 255.0, 15 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view, "notify::zoom-level", G_CALLBACK(onZoom), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onPageProcessGone), this);
  // No launcher is attached yet, so newDocument() starts no session for this load; attach() does.
  webkit_web_view_load_uri(view, std::string(kPageUri).c_str());
}

// Needs the content manager, so build() calls it after creating that and before loading the page.
void PageView::Impl::timeKeys() {
  g_signal_connect(content, "script-message-received::quorvixKeyTimes", G_CALLBACK(onKeyTime),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, kKeyTimesHandler);
  WebKitUserScript* script =
      webkit_user_script_new(kKeyTimesScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void PageView::Impl::newDocument() {
  // A new document has its own receiver and knows nothing yet.
  pageReady = false;
  // Without a launcher there is nothing to build a session on; attach() starts one later.
  if (launcher != nullptr) startSession();
}

// Replaces the session of the previous document, along with what it remembered of that page. The
// launcher must be set, as it is dereferenced here.
void PageView::Impl::startSession() {
  session = std::make_unique<ui::PageSession>(*launcher);
  session->highlightInBackground([this] {
    dirty = true;
    sends.schedule();
  });
}

// Handles one message from the page. A hello opens the way for sending and is answered at once;
// other accepted events wait for the idle run, so a burst of them costs one snapshot.
void PageView::Impl::receive(std::string_view message) {
  // Messages that come before attach() or after detach() are dropped.
  if (!session) return;
  // A refused event (bad JSON, an unknown type) has changed nothing.
  if (!session->handleEvent(message)) return;
  if (ui::isHelloEvent(message)) {
    // The snapshot goes first and the shortcut's caption second. The caption's script is empty
    // until describeShortcut() has been called, and runScript() skips an empty one.
    pageReady = true;
    send(session->snapshot());
    runScript(shortcutScript);
    return;
  }
  // A scroll changes only this page's window; it owes a snapshot as well.
  dirty = true;
  sends.schedule();
}

void PageView::Impl::pageDrawn() {
  // The frame script runs in every document, but only the first drawing measures the start;
  // reloads log nothing.
  if (drawnOnce) return;
  drawnOnce = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  logger.info(fmt::format("Launcher page drawn {} ms after start", ms));
}

void PageView::Impl::sendDue() {
  // Returns with the dirty mark still set if the page is not ready. Nothing is lost by that, since
  // the hello is answered with a full snapshot whatever the mark says.
  if (!dirty || !session || !pageReady) return;
  // Cleared before the snapshot is built, so a change raised while building it marks the page
  // again.
  dirty = false;
  send(session->snapshot());
}

void PageView::Impl::send(const std::string& message) {
  runScript(receiverScript(message));
}

void PageView::Impl::runScript(const std::string& script) {
  if (script.empty()) return;
  // The length is passed, so the script need not end in a null. Without a callback, the script's
  // result and errors are dropped.
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageView::describeShortcut(std::string_view caption, std::string_view note) {
  // Kept even when it can run now, because each later document, such as one loaded after a crash,
  // starts without the caption and gets it after its hello.
  impl_->shortcutScript = shortcutCaptionScript(caption, note);
  if (impl_->pageReady) impl_->runScript(impl_->shortcutScript);
}

namespace {

// Takes the heap copy of the callback back into a unique_ptr before anything can throw, so it is
// freed on each way out.
void onVisibleText(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(std::string)>> done(
      static_cast<std::function<void(std::string)>*>(data));
  guardedCall([&] {
    // A failed script gives null, which becomes an empty text, so the caller still gets its
    // answer.
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    std::string text = stringOf(value);
    if (value != nullptr) g_object_unref(value);
    (*done)(std::move(text));
  });
}

}  // namespace

void PageView::readVisibleText(std::function<void(std::string)> done) {
  // WebKit carries a single pointer to its callback, so the function moves to the heap until
  // onVisibleText() frees it.
  auto* held = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_evaluate_javascript(impl_->view, kVisibleTextScript, -1, nullptr, nullptr,
                                      nullptr, onVisibleText, held);
}

PageView::PageView(AppLogger& logger, std::chrono::steady_clock::time_point started)
    : impl_(std::make_unique<Impl>(logger, started)) {
  // Runs once the Impl has its final address, which build() hands to the signals.
  impl_->build();
}

// Detaches first so the launcher no longer calls in, then silences the signals, because destroying
// the view may still emit some. Our references go last; a pending idle run is cancelled with the
// Impl.
PageView::~PageView() {
  detach();
  g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
  g_signal_handlers_disconnect_by_data(impl_->content, impl_.get());
  gtk_widget_destroy(GTK_WIDGET(impl_->view));
  g_object_unref(impl_->view);
  g_object_unref(impl_->content);
  g_object_unref(impl_->context);
}

_GtkWidget* PageView::widget() const {
  return GTK_WIDGET(impl_->view);
}

// Registers for the launcher's changes but sends nothing itself: the first snapshot answers the
// page's hello. The launcher must stay alive until detach().
void PageView::attach(ui::Launcher& launcher) {
  impl_->launcher = &launcher;
  impl_->startSession();
  Impl* impl = impl_.get();
  // Captures the Impl, whose address is stable. detach() removes this callback before the Impl is
  // destroyed.
  launcher.setOnChange([impl] {
    impl->dirty = true;
    impl->sends.schedule();
  });
}

void PageView::detach() {
  // Makes a repeated call harmless: the owner may detach early, and the destructor does so again.
  if (impl_->launcher == nullptr) return;
  impl_->launcher->setOnChange({});
  // The session was built on the launcher, so it goes while the launcher is still there.
  impl_->session.reset();
  impl_->launcher = nullptr;
}

}  // namespace quorvix::shell
