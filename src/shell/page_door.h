#pragma once

// Who may talk to the browser edition's server. It listens on 127.0.0.1
// only, but any web page the user opens can reach that address too: every
// request must carry the secret token of the printed URL, name exactly our
// host (a page on a rebound DNS name names its own) and, when it comes from
// a browser context, come from our own origin.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random_source.h"

namespace quorvix::shell {

// What a request says about itself; nothing where it says nothing.
struct DoorRequest {
  std::optional<std::string_view> host;    // the Host header
  std::optional<std::string_view> origin;  // the Origin header
  std::optional<std::string_view> token;   // the `token` query parameter
};

class PageDoor {
 public:
  PageDoor(std::uint16_t port, std::string token);

  bool admits(const DoorRequest& request) const;

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  // "127.0.0.1:PORT"
  const std::string& host() const { return host_; }
  // "http://127.0.0.1:PORT"
  const std::string& origin() const { return origin_; }
  // The address to open: "http://127.0.0.1:PORT/?token=TOKEN".
  std::string pageUrl() const;
  // The Content-Security-Policy of every answer: the page is one inlined
  // file and talks to nothing but our WebSocket.
  std::string contentSecurityPolicy() const;

 private:
  std::uint16_t port_;
  std::string token_;
  std::string host_;
  std::string origin_;
};

// 128 random bits as 32 lower-case hexadecimal digits.
std::string newDoorToken(platform::RandomSource& random);

// Compares in time that depends on the lengths only, so that the time of a
// refusal tells nothing about how much of a guess was right.
bool sameSecret(std::string_view given, std::string_view secret);

}  // namespace quorvix::shell
