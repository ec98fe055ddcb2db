#pragma once

// The browser edition's server: the page over HTTP and one WebSocket per
// open page, on 127.0.0.1 and on the thread-default GLib main context (the
// launcher's loop). Each page gets its own PageSession on the one launcher;
// after every launcher change each open page is sent one snapshot, however
// many changes came together. Requests without the token, with a foreign
// host or origin, are answered 403 and do nothing else (see PageDoor).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/random_source.h"
#include "ui/launcher.h"

namespace quorvix::shell {

class BrowserClipboard;

// The largest message a page may send. A pasted text of a hundred megabytes
// must fit, with the escapes JSON adds to its quotes; the limit only keeps a
// runaway client from exhausting memory.
inline constexpr std::uint64_t kMaxPageMessageBytes = 256ull << 20;

struct PageServerOptions {
  std::uint16_t port = 0;  // 0: any free port
  std::string_view page;   // the HTML of the page; must outlive the server
};

class PageServer {
 public:
  // Listens and takes over the launcher's change callback and the
  // clipboard's sender until destroyed. The launcher and the clipboard must
  // outlive the server.
  static std::expected<std::unique_ptr<PageServer>, std::string> start(
      ui::Launcher& launcher, BrowserClipboard& clipboard, platform::RandomSource& random,
      const PageServerOptions& options);
  // Closes every page's WebSocket and stops listening.
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::uint16_t port() const;
  // The address to open: "http://127.0.0.1:PORT/?token=TOKEN".
  std::string url() const;

 private:
  struct Impl;
  explicit PageServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvix::shell
