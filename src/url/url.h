#pragma once

// URL records of the WHATWG URL Standard: the basic URL parser (with or
// without a base URL) and the serialisations the URL class exposes (href,
// origin, protocol, username, password, host, hostname, port, pathname,
// search, hash).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/host.h"

namespace quorvix::url {

enum class UrlError {
  MissingScheme,  // no scheme and no base URL it could be resolved against
  HostMissing,    // a special URL, or user information, without a host
  InvalidHost,    // not a valid domain, IPv4 or IPv6 address or opaque host
  InvalidPort,    // not all digits, or above 65535
};

class Url {
 public:
  // The record's components.
  const std::string& scheme() const { return scheme_; }
  bool isSpecial() const;
  const std::optional<Host>& hostRecord() const { return host_; }
  std::optional<std::uint16_t> portNumber() const { return port_; }
  bool hasOpaquePath() const { return opaquePath_; }
  std::size_t pathSegmentCount() const { return pathSegments_; }
  // Without the leading "?" and "#"; nothing when the URL has none (which is
  // not the same as an empty one: "http://h/?" has an empty query).
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The serialisations, as the URL class of the standard answers them.
  std::string href() const;
  // "null" for an opaque origin.
  std::string origin() const;
  std::string protocol() const { return scheme_ + ':'; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  std::string host() const;
  std::string hostname() const { return host_ ? host_->text : std::string(); }
  std::string port() const { return port_ ? std::to_string(*port_) : std::string(); }
  // The path: "/" and each segment, or the opaque path as it stands.
  const std::string& pathname() const { return path_; }
  std::string search() const;
  std::string hash() const;

 private:
  friend class UrlParser;

  bool pathStartsWithDriveLetter() const;
  void appendPathSegment(std::string_view segment);
  void shortenPath();
  void clearPath();

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  // A list path is kept serialised ("/a/b") with its segment count, which
  // keeps a path of millions of segments one string.
  std::string path_;
  std::size_t pathSegments_ = 0;
  bool opaquePath_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser. `input` is UTF-8; lone WTF-8 surrogates read as
// U+FFFD, as they do when a JavaScript string becomes a scalar value string.
std::expected<Url, UrlError> parseUrl(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" 80, "file" none).
std::optional<std::uint16_t> defaultPort(std::string_view scheme);
bool isSpecialScheme(std::string_view scheme);

}  // namespace quorvix::url
