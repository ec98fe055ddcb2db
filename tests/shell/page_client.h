/*
 * Plays a browser page against a running server: it connects a WebSocket, sends events and waits
 * for the snapshots that come back. Nothing happens in the background, because libsoup's callbacks
 * run only while the default GLib context is turned, mostly by pump(). The callbacks just set
 * flags and queue message texts in `inbox_`; snapshot() and idle() take them out and answer
 * clipboard requests on the way. A test that expects such an answer must therefore be inside one
 * of these two calls.
 */
#pragma once

// A page as the tests play it: a libsoup WebSocket client of a running
// `quorvix --serve`, which answers the server's clipboard requests as told.

#include <glib.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "shell/serve_process.h"

namespace quorvix::shell::probe {

// The member `name` of an object as text, or "" when it is not text.
inline std::string textOf(const json::JsonValue& value, std::string_view name) {
  if (!value.isObject()) return {};
  const json::JsonValue* member = value.asObject().find(name);
  return member != nullptr && member->isString() ? member->asString() : std::string();
}

// Null also when `value` is no object, so callers need just one check before they use the member.
inline const json::JsonValue* memberOf(const json::JsonValue& value, std::string_view name) {
  return value.isObject() ? value.asObject().find(name) : nullptr;
}

class PageClient {
 public:
  // Opens /ws?token=`token` with `origin` (none: no Origin header).
  PageClient(const ServeProcess& server, std::optional<std::string> origin)
      : session_(soup_session_new()) {
    const std::string url = "ws://" + server.host() + "/ws?token=" + server.token();
    SoupMessage* message = soup_message_new("GET", url.c_str());
    soup_session_websocket_connect_async(session_, message, origin ? origin->c_str() : nullptr,
                                         nullptr, G_PRIORITY_DEFAULT, nullptr, onConnected, this);
    g_object_unref(message);
    // A refused connection sets `connectDone_` as well and leaves `socket_` null. The constructor
    // returns either way, and isOpen() tells how it went.
    pump(milliseconds(10'000), [this] { return connectDone_; });
  }
  explicit PageClient(const ServeProcess& server) : PageClient(server, server.origin()) {}
  ~PageClient() {
    if (socket_ != nullptr) {
      // The handlers hold `this`, so they are taken off before the close below, whose "closed"
      // signal could otherwise reach an object already gone.
      g_signal_handlers_disconnect_by_data(socket_, this);
      if (soup_websocket_connection_get_state(socket_) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_close(socket_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      }
      g_object_unref(socket_);
    }
    g_object_unref(session_);
    // Let the client's sockets settle before the next test.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  }
  // The signal handlers keep this object's address, so a copy would get no messages and would
  // release the same socket a second time.
  PageClient(const PageClient&) = delete;
  PageClient& operator=(const PageClient&) = delete;

  bool isOpen() const {
    return socket_ != nullptr &&
           soup_websocket_connection_get_state(socket_) == SOUP_WEBSOCKET_STATE_OPEN;
  }

  void send(std::string_view text) {
    // g_bytes_new copies the text, so the view need not outlive the call. The socket must have
    // been connected before.
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    soup_websocket_connection_send_message(socket_, SOUP_WEBSOCKET_DATA_TEXT, bytes);
    g_bytes_unref(bytes);
  }
  void sendBinary(std::string_view bytes) {
    // A binary message may carry bytes that are not UTF-8, which a text message may not.
    soup_websocket_connection_send_binary(socket_, bytes.data(), bytes.size());
  }

  // The next snapshot that `accept` takes, skipping others and answering
  // clipboard requests on the way; nothing when none comes in time.
  std::optional<json::JsonValue> snapshot(
      const std::function<bool(const json::JsonValue&)>& accept = [](const auto&) { return true; },
      milliseconds timeout = milliseconds(10'000)) {
    // One deadline covers the whole search, so messages that are skipped do not extend the wait.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      // Returns at once while messages are queued. A close ends the wait early, but what arrived
      // before it is still read, as the next line looks at `inbox_` alone.
      pump(milliseconds(msLeft(deadline)), [this] { return !inbox_.empty() || closed_; });
      if (inbox_.empty()) return std::nullopt;
      auto parsed = json::readJson(inbox_.front());
      inbox_.pop_front();
      if (!parsed) continue;
      const std::string type = textOf(*parsed, "type");
      if (type == "clipboard-read" || type == "clipboard-write") {
        answer(*parsed, type);
      } else if (type == "snapshot" && accept(*parsed)) {
        return std::move(*parsed);
      }
    }
    return std::nullopt;
  }

  // Takes in what arrives for `span`, answering clipboard requests.
  void idle(milliseconds span) {
    const auto until = Clock::now() + span;
    // The condition is the time itself, so the pump lasts the whole span and does not stop at the
    // first message. Requests are answered after it, together, and snapshots that came meanwhile
    // are dropped: a later snapshot() will not see them.
    pump(span, [until] { return Clock::now() >= until; });
    while (!inbox_.empty()) {
      auto parsed = json::readJson(inbox_.front());
      inbox_.pop_front();
      const std::string type = parsed ? textOf(*parsed, "type") : "";
      if (type == "clipboard-read" || type == "clipboard-write") answer(*parsed, type);
    }
  }

  // How this page answers the server's clipboard requests.
  std::optional<std::string> clipboardText;  // a read's text; none: null
  bool writeSucceeds = true;
  // When false, requests are still recorded in `clipboardRequests` but get no reply.
  bool answersClipboard = true;
  // Every clipboard request received, in order.
  std::vector<json::JsonValue> clipboardRequests;

 private:
  static void onConnected(GObject* session, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<PageClient*>(data);
    self->connectDone_ = true;
    GError* error = nullptr;
    // The finish call hands over a reference of our own, which the destructor releases.
    self->socket_ = soup_session_websocket_connect_finish(SOUP_SESSION(session), result, &error);
    if (self->socket_ == nullptr) {
      g_clear_error(&error);
      return;
    }
    // 0 lifts libsoup's limit on incoming messages; with the default, a large snapshot would close
    // the connection.
    soup_websocket_connection_set_max_incoming_payload_size(self->socket_, 0);
    g_signal_connect(self->socket_, "message", G_CALLBACK(onMessage), self);
    g_signal_connect(self->socket_, "closed", G_CALLBACK(onClosed), self);
  }
  static void onMessage(SoupWebsocketConnection*, gint, GBytes* message, gpointer data) {
    gsize size = 0;
    // The bytes belong to `message`, so the queue takes a copy that outlives the callback. Text
    // and binary messages are queued alike.
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    static_cast<PageClient*>(data)->inbox_.emplace_back(bytes, size);
  }
  static void onClosed(SoupWebsocketConnection*, gpointer data) {
    static_cast<PageClient*>(data)->closed_ = true;
  }

  void answer(const json::JsonValue& request, const std::string& type) {
    clipboardRequests.push_back(request);
    if (!answersClipboard) return;
    std::string reply = type == "clipboard-read" ? R"({"type":"clipboard-text","id":)"
                                                 : R"({"type":"clipboard-written","id":)";
    // The reply repeats the request's id, so the request must have a numeric one. A read with id 7
    // and no `clipboardText` gets {"type":"clipboard-text","id":7,"text":null}.
    json::appendJsonNumber(reply, memberOf(request, "id")->asNumber());
    if (type == "clipboard-read") {
      reply += R"(,"text":)";
      if (clipboardText) {
        json::appendJsonString(reply, *clipboardText);
      } else {
        reply += "null";
      }
    } else {
      reply += writeSucceeds ? R"(,"ok":true)" : R"(,"ok":false)";
    }
    send(reply + "}");
  }

  // Dispatches the default context until `done` or the time is up.
  static void pump(milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + timeout;
    while (!done() && Clock::now() < deadline) {
      // FALSE keeps the iteration from blocking, so that `done` and the deadline are looked at
      // again. The pause of a millisecond comes only when nothing was ready.
      if (!g_main_context_iteration(nullptr, FALSE)) usleep(1000);
    }
  }

  SoupSession* session_;
  SoupWebsocketConnection* socket_ = nullptr;
  bool connectDone_ = false;
  bool closed_ = false;
  // Whole messages, oldest first and not yet parsed.
  std::deque<std::string> inbox_;
};

}  // namespace quorvix::shell::probe
