/*
 * Derives the local server's host, origin, page address and policy from one port and token, and
 * checks requests against them.
 */
#include "shell/page_door.h"

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <utility>

namespace quorvix::shell {

// Members initialise in declaration order, so host_ must stay declared before origin_, which is
// built from it.
PageDoor::PageDoor(std::uint16_t port, std::string token)
    : port_(port),
      token_(std::move(token)),
      host_("127.0.0.1:" + std::to_string(port)),
      origin_("http://" + host_) {}

bool PageDoor::admits(const DoorRequest& request) const {
  // Every check runs, whatever the others found.
  const bool hostOk = request.host == std::optional<std::string_view>(host_);
  // A missing origin passes, while a missing host or token is refused.
  const bool originOk = !request.origin || *request.origin == origin_;
  const bool tokenOk = request.token && sameSecret(*request.token, token_);
  return hostOk && originOk && tokenOk;
}

std::string PageDoor::pageUrl() const {
  return origin_ + "/?token=" + token_;
}

std::string PageDoor::contentSecurityPolicy() const {
  return "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
         "connect-src ws://" +
         host_ +
         "; img-src data:; media-src data:; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'";
}

std::string newDoorToken(platform::RandomSource& random) {
  std::array<std::byte, 16> bits{};
  random.fill(bits);
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string token;
  for (const std::byte b : bits) {
    const auto value = static_cast<unsigned>(b);
    // High half first: the byte 0xA7 gives "a", then "7".
    token += kDigits[value >> 4];
    token += kDigits[value & 0xF];
  }
  return token;
}

bool sameSecret(std::string_view given, std::string_view secret) {
  // The comparison below reads secret.size() bytes from both sides, so a shorter guess must be
  // turned away first.
  if (given.size() != secret.size()) return false;
  return CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

}  // namespace quorvix::shell
