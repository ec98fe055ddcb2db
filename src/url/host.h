#pragma once

// Hosts of the WHATWG URL Standard: domains (through UTS #46 ToASCII),
// IPv4 addresses in all their number forms, IPv6 addresses, opaque hosts of
// non-special URLs, and the empty host.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvix::url {

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
  HostKind kind = HostKind::Empty;
  // The host serialised: a domain in ASCII, a dotted IPv4 address, an IPv6
  // address in brackets and compressed, an opaque host percent-encoded.
  std::string text;

  friend bool operator==(const Host& a, const Host& b) = default;
};

// The host parser: `input` is the host text of a URL (UTF-8, percent escapes
// still in it). Opaque parsing is for the hosts of non-special schemes.
// Answers nothing when the text is no valid host.
std::optional<Host> parseHost(std::string_view input, bool isOpaque);

// Domain to ASCII with the URL Standard's options (not strict): UTS #46
// ToASCII, then the check for code points no domain may hold.
std::optional<std::string> domainToAscii(std::string_view domain);

// True when the last label (ignoring one trailing empty label) is all digits
// or a hexadecimal number with "0x": such a host must be an IPv4 address.
bool endsInANumber(std::string_view domain);

// Whole addresses with their number forms: "0x7f.1" and "2130706433" are
// 127.0.0.1. Answers nothing for an invalid address.
std::optional<std::uint32_t> parseIpv4(std::string_view input);
std::string serializeIpv4(std::uint32_t address);

// `input` is the text between the brackets; the serialised form has none.
using Ipv6Address = std::array<std::uint16_t, 8>;
std::optional<Ipv6Address> parseIpv6(std::string_view input);
std::string serializeIpv6(const Ipv6Address& address);

}  // namespace quorvix::url
