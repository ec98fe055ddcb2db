/*
 * Serves the launcher's page over HTTP and keeps a session for each open WebSocket. A request
 * first meets screen(), whose refusal ends it; after that serve() answers plain requests and
 * connect() registers a socket as a page. Messages go through receive() to the clipboard or to the
 * page's session, and accepted events, like launcher changes, mark pages dirty and schedule one
 * idle run of sendDue(), which sends the snapshots. Pages are looked up by id at each step, since
 * one may close while an event is handled. The callbacks hold raw pointers, so teardown
 * disconnects them before it frees what they point to.
 */
#include "shell/page_server.h"

#include <libsoup/soup.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "shell/browser_clipboard.h"
#include "shell/guarded_call.h"
#include "shell/idle_once.h"
#include "shell/page_door.h"
#include "ui/page_session.h"

namespace quorvix::shell {

namespace {

using PageId = BrowserClipboard::PageId;

constexpr const char* kSocketPath = "/ws";

// One header's value; repeated headers come joined with ", ", which no
// check accepts.
std::optional<std::string_view> headerOf(SoupServerMessage* message, const char* name) {
  const char* value =
      soup_message_headers_get_list(soup_server_message_get_request_headers(message), name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

void addSecurityHeaders(SoupServerMessage* message, const PageDoor& door) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  soup_message_headers_replace(headers, "Content-Security-Policy",
                               door.contentSecurityPolicy().c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  // The page's URL carries the token, and a Referer header could pass that URL on.
  soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
}

}  // namespace

struct PageServer::Impl {
  // One open WebSocket. The signal handlers hold its raw address, so it stays in one heap object
  // while its unique_ptr moves, and both handlers are disconnected before it is freed.
  struct Page {
    PageId id = 0;
    SoupWebsocketConnection* socket = nullptr;  // our reference
    std::unique_ptr<ui::PageSession> session;
    std::uint64_t lastActive = 0;  // the activity count of its last message
    bool dirty = false;            // owes the page a snapshot
    gulong messageHandler = 0;
    gulong closedHandler = 0;
    Impl* server = nullptr;
  };

  Impl(ui::Launcher& launcher, BrowserClipboard& clipboard, std::string_view page)
      : launcher(launcher), clipboard(clipboard), page(page) {}
  ~Impl();

  // The C callbacks; each enters C++ through guardedCall.
  static void onEarlyRequest(SoupServer*, SoupServerMessage* message, const char*,
                             GHashTable* query, gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->screen(message, query); });
  }
  static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->serve(message, path); });
  }
  static void onSocket(SoupServer*, SoupServerMessage*, const char*,
                       SoupWebsocketConnection* socket, gpointer data) {
    guardedCall([&] { static_cast<Impl*>(data)->connect(socket); });
  }
  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    guardedCall([&] {
      auto* page = static_cast<Page*>(data);
      // The id is passed by value because the page may be freed before the call returns.
      page->server->receive(page->id, type, message);
    });
  }
  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    guardedCall([&] {
      auto* page = static_cast<Page*>(data);
      page->server->disconnect(page->id);
    });
  }
  // Idle callback that gives up the reference a closed page held on its socket; the return value
  // makes it run once.
  static gboolean dropSocket(gpointer socket) {
    g_object_unref(socket);
    return G_SOURCE_REMOVE;
  }

  void screen(SoupServerMessage* message, GHashTable* query);
  void serve(SoupServerMessage* message, std::string_view path);
  void connect(SoupWebsocketConnection* socket);
  void receive(PageId id, gint type, GBytes* message);
  void disconnect(PageId id);
  void launcherChanged();
  void sendDue();
  void sendSnapshot(Page& page);
  std::optional<PageId> sendToActivePage(const std::string& message);

  ui::Launcher& launcher;
  BrowserClipboard& clipboard;
  std::string_view page;
  // Must stay declared before sends, whose initializer reads it. The reference taken here is
  // dropped at the end of the destructor.
  GMainContext* context = g_main_context_ref_thread_default();
  SoupServer* server = nullptr;
  std::optional<PageDoor> door;  // once the port is known
  std::map<PageId, std::unique_ptr<Page>> pages;
  // Ids only grow, so a late callback with the id of a closed page finds nothing instead of a
  // newer page.
  PageId nextPageId = 1;
  // Counts connections and messages to order pages by recency: page 1 connects (1), page 2
  // connects (2), page 1 sends a message (3), and page 1 is the active one.
  std::uint64_t activity = 0;
  IdleOnce sends{context, [this] { sendDue(); }};
};

// Runs once the headers are in, before any body is read: a refused request
// is answered at once.
void PageServer::Impl::screen(SoupServerMessage* message, GHashTable* query) {
  // Set before the check so that a refusal carries these headers too. The door is filled in by
  // start() before the loop can deliver a request.
  addSecurityHeaders(message, *door);
  // libsoup passes no table at all when the URL has no query string.
  const char* token =
      query == nullptr ? nullptr : static_cast<const char*>(g_hash_table_lookup(query, "token"));
  const DoorRequest request{
      headerOf(message, "Host"), headerOf(message, "Origin"),
      token == nullptr ? std::nullopt : std::optional<std::string_view>(token)};
  if (!door->admits(request)) {
    // A status set in an early handler makes libsoup skip the ordinary and WebSocket handlers, so
    // this line alone keeps a refused request from going further.
    soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
  }
}

void PageServer::Impl::serve(SoupServerMessage* message, std::string_view path) {
  // libsoup answers the WebSocket handshake itself, or refuses a request
  // that is not one.
  if (path == kSocketPath) return;
  const std::string_view method = soup_server_message_get_method(message);
  // Comparing with a string_view compares the text, not the pointers. The method is judged before
  // the path, so a POST to an unknown path gets 405, not 404.
  if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow",
                                 "GET, HEAD");
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  if (path != "/" && path != "/index.html") {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // SOUP_MEMORY_STATIC makes libsoup use the bytes in place without copying or freeing them, which
  // is why the page's text has to outlive the server.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_STATIC,
                                   page.data(), page.size());
}

// Turns an accepted socket into a page: limits first, then a session, then the signal handlers,
// and last the entry in the map.
void PageServer::Impl::connect(SoupWebsocketConnection* socket) {
  soup_websocket_connection_set_max_incoming_payload_size(socket, kMaxPageMessageBytes);
  // The limit above is per frame; newer libsoup also bounds a message
  // reassembled from fragments.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(socket), "max-total-message-size")) {
    g_object_set(socket, "max-total-message-size", kMaxPageMessageBytes, nullptr);
  }
  auto page = std::make_unique<Page>();
  page->id = nextPageId++;
  // The socket is only lent to the callback. This reference keeps it until dropSocket() or the
  // destructor releases it.
  page->socket = static_cast<SoupWebsocketConnection*>(g_object_ref(socket));
  page->session = std::make_unique<ui::PageSession>(launcher);
  // Captures the id, not the page, so that a call for a page already taken out of the map does
  // nothing.
  page->session->highlightInBackground([this, id = page->id] {
    if (const auto found = pages.find(id); found != pages.end()) {
      found->second->dirty = true;
      sends.schedule();
    }
  });
  page->lastActive = ++activity;
  page->server = this;
  page->messageHandler = g_signal_connect(socket, "message", G_CALLBACK(onMessage), page.get());
  page->closedHandler = g_signal_connect(socket, "closed", G_CALLBACK(onClosed), page.get());
  // The key is read through a reference into the Page itself, which stays where it is when the
  // pointer to it moves.
  pages.emplace(page->id, std::move(page));
}

// Offers a message to the clipboard first and then to the page's session; a message that is taken
// as a reply or refused ends here. The rest lead to a snapshot, at once for a hello and otherwise
// in the next idle run.
void PageServer::Impl::receive(PageId id, gint type, GBytes* message) {
  const auto found = pages.find(id);
  if (found == pages.end()) return;
  // Counted before the message is judged, so clipboard replies and refused events make the page
  // the active one too.
  found->second->lastActive = ++activity;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
  // An empty GBytes may have null data, which becomes an empty text here.
  const std::string_view text(bytes == nullptr ? "" : bytes, size);

  if (type == SOUP_WEBSOCKET_DATA_BINARY) {
    // An event with a text of megabytes: its JSON without the text, a line
    // feed, then the text's UTF-8 bytes, so that nobody escapes them.
    const std::size_t feed = text.find('\n');
    // The first line feed is the border, so the JSON part cannot contain a raw one, while the text
    // may: "{}", a feed, then "a", a feed and "b" gives the event "{}" and a text of two lines. A
    // message without a feed is dropped.
    if (feed == std::string_view::npos) return;
    const std::string_view event = text.substr(0, feed);
    std::string apart(text.substr(feed + 1));
    // A read's reply with a text of megabytes comes the same way.
    if (clipboard.takeReplyWithText(id, event, apart)) return;
    if (!found->second->session->handleEventWithText(event, std::move(apart))) return;
  } else {
    // Clipboard replies answer our own requests; they are no launcher events.
    if (clipboard.takeReply(id, text)) return;
    // The page leaves a paste to the launcher only when the clipboard holds
    // the text it last sent: pasted at once, it lands before the keys that
    // follow it (a read would answer after them).
    std::optional<std::string> held;
    // The plain search is a cheap filter that spares other messages the closer check. It cannot
    // decide alone, since the word may also stand inside another event's text.
    if (text.find("paste-clipboard") != std::string_view::npos &&
        ui::isShortEventOfType(text, "paste-clipboard")) {
      // If this yields nothing, held stays empty and the event goes to handleEvent() below without
      // a text.
      held = clipboard.heldText(id);
    }
    // A refused event (bad JSON, an unknown type) has changed nothing.
    const auto handled = held ? found->second->session->handleEventWithText(text, std::move(*held))
                              : found->second->session->handleEvent(text);
    if (!handled) return;
  }

  // The event may have closed pages; look this one up again.
  const auto still = pages.find(id);
  if (still == pages.end()) return;
  // Answered without waiting for the idle run. sendSnapshot() clears the dirty mark, so a run
  // already pending does not repeat it.
  if (ui::isHelloEvent(text)) {
    sendSnapshot(*still->second);
    return;
  }
  // A scroll changes only this page's window; it owes a snapshot as well.
  still->second->dirty = true;
  sends.schedule();
}

// Takes the page out of the map first, so that lookups by id made from here on no longer find it;
// the Page itself is freed when this function returns.
void PageServer::Impl::disconnect(PageId id) {
  const auto found = pages.find(id);
  if (found == pages.end()) return;
  std::unique_ptr<Page> page = std::move(found->second);
  pages.erase(found);
  // Both handlers hold the Page's address and must be gone before it is freed.
  g_signal_handler_disconnect(page->socket, page->messageHandler);
  g_signal_handler_disconnect(page->socket, page->closedHandler);
  // libsoup may still be inside this socket's own signal.
  GSource* drop = g_idle_source_new();
  // The idle source takes over the page's reference to the socket, so the last release happens
  // after the signal has returned.
  g_source_set_callback(drop, dropSocket, page->socket, nullptr);
  g_source_attach(drop, context);
  g_source_unref(drop);
  clipboard.pageClosed(id);
}

// Only marks and schedules: ten changes before the loop is idle still cost each page one snapshot.
void PageServer::Impl::launcherChanged() {
  for (auto& [id, page] : pages) page->dirty = true;
  sends.schedule();
}

void PageServer::Impl::sendDue() {
  // The ids are gathered first because a page erased during a send would break a loop over the map
  // itself; each is then looked up again.
  std::vector<PageId> due;
  for (const auto& [id, page] : pages) {
    if (page->dirty) due.push_back(id);
  }
  for (const PageId id : due) {
    if (const auto found = pages.find(id); found != pages.end()) sendSnapshot(*found->second);
  }
}

void PageServer::Impl::sendSnapshot(Page& page) {
  // Cleared before the snapshot is built, so a change that arrives meanwhile marks the page again
  // and is not lost.
  page.dirty = false;
  if (soup_websocket_connection_get_state(page.socket) != SOUP_WEBSOCKET_STATE_OPEN) return;
  const std::string snapshot = page.session->snapshot();
  soup_websocket_connection_send_text(page.socket, snapshot.c_str());
}

// Picks the open page with the highest activity count. Its id goes back to the caller, since the
// reply will reach the clipboard under that id; with no open page the answer is empty.
std::optional<PageId> PageServer::Impl::sendToActivePage(const std::string& message) {
  Page* best = nullptr;
  for (auto& [id, page] : pages) {
    if (soup_websocket_connection_get_state(page->socket) != SOUP_WEBSOCKET_STATE_OPEN) continue;
    if (best == nullptr || page->lastActive > best->lastActive) best = page.get();
  }
  if (best == nullptr) return std::nullopt;
  soup_websocket_connection_send_text(best->socket, message.c_str());
  return best->id;
}

// Cuts the launcher's and the clipboard's calls into this object first, then closes the pages,
// then the server, and lets the context go last.
PageServer::Impl::~Impl() {
  launcher.setOnChange({});
  clipboard.setSender({});
  // Copied because the loop below erases from the map as it goes.
  std::vector<PageId> ids;
  for (const auto& [id, page] : pages) ids.push_back(id);
  for (const PageId id : ids) {
    auto& page = *pages.at(id);
    // Disconnected before the close, whose signal would otherwise lead back into disconnect() and
    // erase the page under this loop.
    g_signal_handler_disconnect(page.socket, page.messageHandler);
    g_signal_handler_disconnect(page.socket, page.closedHandler);
    if (soup_websocket_connection_get_state(page.socket) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(page.socket, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(page.socket);
    pages.erase(id);
    clipboard.pageClosed(id);
  }
  if (server != nullptr) {
    soup_server_disconnect(server);
    g_object_unref(server);
  }
  g_main_context_unref(context);
}

// Builds the Impl on the heap and hands its raw address to libsoup, the launcher and the
// clipboard; that address stays valid when the Impl moves into the PageServer.
std::expected<std::unique_ptr<PageServer>, std::string> PageServer::start(
    ui::Launcher& launcher, BrowserClipboard& clipboard, platform::RandomSource& random,
    const PageServerOptions& options) {
  auto impl = std::make_unique<Impl>(launcher, clipboard, options.page);
  Impl* self = impl.get();
  impl->server = soup_server_new(nullptr, nullptr);
  SoupServer* server = impl->server;
  // A compressed frame could inflate past the message limit unseen.
  soup_server_remove_websocket_extension(server, SOUP_TYPE_WEBSOCKET_EXTENSION_DEFLATE);
  // libsoup uses the handlers of the closest matching path. If the socket path had just its
  // WebSocket handler, the general early handler would not run for it and handshakes would go
  // unscreened.
  for (const char* path : {static_cast<const char*>(nullptr), kSocketPath}) {
    soup_server_add_early_handler(server, path, Impl::onEarlyRequest, self, nullptr);
    soup_server_add_handler(server, path, Impl::onRequest, self, nullptr);
  }
  // The two nulls leave origin and protocol unchecked by libsoup; screen() has already judged the
  // origin.
  soup_server_add_websocket_handler(server, kSocketPath, nullptr, nullptr, Impl::onSocket, self,
                                    nullptr);

  GError* error = nullptr;
  if (!soup_server_listen_local(server, options.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string reason = "cannot listen on 127.0.0.1 port " + std::to_string(options.port) + ": " +
                         (error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return std::unexpected(std::move(reason));
  }
  std::uint16_t port = options.port;
  // With port 0 the system picks one, so the real number is read back from the listening address:
  // 0 asked may become 43127.
  GSList* uris = soup_server_get_uris(server);
  if (uris != nullptr)
    port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  // The token and address need the real port, so this waits until listening has worked; requests
  // are delivered later, when the loop runs.
  impl->door.emplace(port, newDoorToken(random));

  launcher.setOnChange([self] { self->launcherChanged(); });
  clipboard.setSender(
      [self](const std::string& message) { return self->sendToActivePage(message); });
  return std::unique_ptr<PageServer>(new PageServer(std::move(impl)));
}

PageServer::PageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageServer::~PageServer() = default;

std::uint16_t PageServer::port() const {
  // The door is set in every PageServer, since start() fills it before constructing one.
  return impl_->door->port();
}

std::string PageServer::url() const {
  return impl_->door->pageUrl();
}

}  // namespace quorvix::shell
