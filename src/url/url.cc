/*
 * Turns text into a Url by running a state machine over the cleaned bytes, and writes the record
 * back out as text. run() hands each byte, or kEof at the end, to the handler of the current
 * state; the handler writes into url_, sets state_ and may move pointer_. As the loop always adds
 * one, a handler that steps back by one makes the next state see the same byte again. Text whose
 * role is not settled waits in buffer_, which has to be empty at a change of state unless the next
 * state is meant to take it over. In a list path, path_ and pathSegments_ must change together.
 */
#include "url/url.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/utf8.h"
#include "url/percent_encode_set.h"

namespace quorvix::url {

namespace {

struct SpecialScheme {
  // "file" is special yet has no port, so its lookup in defaultPort() gives the same nullopt as an
  // unknown scheme. isSpecialScheme() tells the two apart.
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Takes an int so that kEof (-1) can be passed in and falls outside both ranges. Callers that hold
// a char cast it to unsigned char first, so that a byte above 0x7F does not turn negative.
bool isAsciiAlpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(int c) {
  return c >= '0' && c <= '9';
}
bool isAsciiAlphanumeric(int c) {
  return isAsciiAlpha(c) || isAsciiDigit(c);
}
char asciiLower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(static_cast<unsigned char>(x)) ==
                  asciiLower(static_cast<unsigned char>(y));
         });
}

// "C|" counts as well as "C:"; path() rewrites the bar to a colon when it stores the first segment
// of a file URL.
bool isWindowsDriveLetter(std::string_view s) {
  return s.size() == 2 && isAsciiAlpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

// The letter must be a whole segment: "c:/x" and "c:" pass, while "c:x" does not.
bool startsWithWindowsDriveLetter(std::string_view s) {
  if (s.size() < 2 || !isWindowsDriveLetter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// The escaped dot counts in either letter case, so "/a/%2E/b" gives the same path as "/a/./b".
bool isSingleDotSegment(std::string_view s) {
  return s == "." || equalsIgnoringAsciiCase(s, "%2e");
}

bool isDoubleDotSegment(std::string_view s) {
  return s == ".." || equalsIgnoringAsciiCase(s, ".%2e") || equalsIgnoringAsciiCase(s, "%2e.") ||
         equalsIgnoringAsciiCase(s, "%2e%2e");
}

bool isC0ControlOrSpace(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// The standard's input is a scalar value string without leading or trailing
// C0 controls and spaces, and without any tab or newline.
std::string cleanInput(std::string_view input) {
  // Owns the bytes that the view below walks over, so it has to live until the copy is done.
  const std::string wellFormed = text::toWellFormed(input);
  std::string_view text = wellFormed;
  while (!text.empty() && isC0ControlOrSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isC0ControlOrSpace(text.back())) text.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(text.size());
  while (!text.empty()) {
    // Without a further tab or newline the search gives npos, which min turns into the rest of the
    // text. For "a\tb" the first round copies "a" and drops two bytes, the second copies "b" and
    // drops one; the second min keeps remove_prefix within the view.
    const std::size_t cut = std::min(text.find_first_of("\t\n\r"), text.size());
    cleaned.append(text.substr(0, cut));
    text.remove_prefix(std::min(cut + 1, text.size()));
  }
  return cleaned;
}

}  // namespace

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
  for (const auto& special : kSpecialSchemes) {
    if (special.scheme == scheme) return special.port;
  }
  return std::nullopt;
}

bool isSpecialScheme(std::string_view scheme) {
  return std::any_of(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                     [&](const SpecialScheme& special) { return special.scheme == scheme; });
}

// The basic URL parser's state machine over the bytes of the cleaned input.
// Every state looks only at ASCII; other bytes are carried along or
// percent-encoded byte by byte, which equals encoding their code points.
class UrlParser {
 public:
  // base is kept as a pointer and read while parsing, so it must outlive the parser. It may be
  // null.
  UrlParser(std::string_view input, const Url* base) : input_(cleanInput(input)), base_(base) {}

  // Can be called once per parser, as it moves the record out. The end is tested after the step,
  // not before: each state gets to see kEof, and a handler that steps back from it leaves pointer_
  // below size, so the loop goes on and shows kEof to the next state. Empty input takes this route
  // too.
  std::expected<Url, UrlError> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (;; ++pointer_) {
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
      if (const auto error = step(c)) return std::unexpected(*error);
      if (pointer_ >= size) break;
    }
    return std::move(url_);
  }

 private:
  enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  static constexpr int kEof = -1;
  using Step = std::optional<UrlError>;

  // An empty Step means go on; an error ends run() at once and the half-built record is dropped.
  Step step(int c) {
    switch (state_) {
      case State::SchemeStart:
        return schemeStart(c);
      case State::Scheme:
        return scheme(c);
      case State::NoScheme:
        return noScheme(c);
      case State::SpecialRelativeOrAuthority:
        return specialRelativeOrAuthority(c);
      case State::PathOrAuthority:
        return pathOrAuthority(c);
      case State::Relative:
        return relative(c);
      case State::RelativeSlash:
        return relativeSlash(c);
      case State::SpecialAuthoritySlashes:
        return specialAuthoritySlashes(c);
      case State::SpecialAuthorityIgnoreSlashes:
        return specialAuthorityIgnoreSlashes(c);
      case State::Authority:
        return authority(c);
      case State::Host:
        return host(c);
      case State::Port:
        return port(c);
      case State::File:
        return file(c);
      case State::FileSlash:
        return fileSlash(c);
      case State::FileHost:
        return fileHost(c);
      case State::PathStart:
        return pathStart(c);
      case State::Path:
        return path(c);
      case State::OpaquePath:
        return opaquePath(c);
      case State::Query:
        return query(c);
      case State::Fragment:
        return fragment(c);
    }
    return std::nullopt;
  }

  // The input after the current code point.
  std::string_view remaining() const {
    // At kEof next is size + 1, for which substr would throw, so that case answers with an empty
    // view.
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  // The input from the current code point on.
  std::string_view fromPointer() const {
    const auto here = static_cast<std::size_t>(pointer_);
    return here <= input_.size() ? std::string_view(input_).substr(here) : std::string_view();
  }

  // The run of bytes from the current one on that `ordinary` accepts (the
  // current byte must be one); the pointer moves to its last byte. States
  // that treat a run of bytes alike take it at once, which keeps long inputs
  // fast.
  template <typename Ordinary>
  std::string_view takeRun(Ordinary ordinary) {
    // The first byte is taken untested. With "abc?" and the pointer at 0, end stops at 3 and
    // pointer_ becomes 2, so that the loop's increment lands on "?". The view points into input_,
    // which never changes.
    const auto begin = static_cast<std::size_t>(pointer_);
    std::size_t end = begin + 1;
    while (end < input_.size() && ordinary(input_[end])) ++end;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return std::string_view(input_).substr(begin, end - begin);
  }
  // Depends on special_, so a handler that takes its scheme from the base must call setScheme()
  // before it asks.
  bool isSlash(int c) const { return c == '/' || (special_ && c == '\\'); }
  bool endsAuthority(int c) const { return c == kEof || c == '?' || c == '#' || isSlash(c); }
  bool baseIsFile() const { return base_ != nullptr && base_->scheme_ == "file"; }

  // The parser writes scheme_ only here, which keeps special_ in step with it.
  void setScheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    special_ = isSpecialScheme(url_.scheme_);
  }
  void startQuery() {
    // An empty string rather than nothing, so that a bare "?" is kept by href(). It also throws
    // away a query copied from the base, and query() relies on the optional being set.
    url_.query_.emplace();
    state_ = State::Query;
  }
  void startFragment() {
    url_.fragment_.emplace();
    state_ = State::Fragment;
  }
  // These three fields describe one path and have to be copied as a set. base_ must not be null.
  void copyBasePath() {
    url_.path_ = base_->path_;
    url_.pathSegments_ = base_->pathSegments_;
    url_.opaquePath_ = base_->opaquePath_;
  }
  void copyBaseAuthority() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  Step schemeStart(int c) {
    if (isAsciiAlpha(c)) {
      buffer_ += asciiLower(c);
      state_ = State::Scheme;
    } else {
      state_ = State::NoScheme;
      --pointer_;
    }
    return std::nullopt;
  }

  Step scheme(int c) {
    if (isAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += asciiLower(c);
    } else if (c == ':') {
      // The exchange leaves buffer_ empty for the states that collect a host or a path segment.
      setScheme(std::exchange(buffer_, std::string()));
      if (url_.scheme_ == "file") {
        state_ = State::File;
      } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
        // With a base of the same special scheme, "http:x" is a relative reference; without one,
        // the branch below reads x as the host.
        state_ = State::SpecialRelativeOrAuthority;
      } else if (special_) {
        state_ = State::SpecialAuthoritySlashes;
      } else if (remaining().starts_with('/')) {
        state_ = State::PathOrAuthority;
        // Skips the slash just looked at. In "x:/p" the pointer goes from ":" to "/", and the loop
        // moves it on to "p".
        ++pointer_;
      } else {
        url_.opaquePath_ = true;
        state_ = State::OpaquePath;
      }
    } else {
      // Not a scheme after all: read the whole input again as relative.
      buffer_.clear();
      state_ = State::NoScheme;
      // One before the start, because the loop adds one before the next step.
      pointer_ = -1;
    }
    return std::nullopt;
  }

  Step noScheme(int c) {
    // An opaque path has no segments to resolve against, so such a base accepts nothing but a
    // fragment.
    if (base_ == nullptr || (base_->opaquePath_ && c != '#')) return UrlError::MissingScheme;
    if (base_->opaquePath_) {
      setScheme(base_->scheme_);
      copyBasePath();
      url_.query_ = base_->query_;
      startFragment();
    } else {
      state_ = baseIsFile() ? State::File : State::Relative;
      --pointer_;
    }
    return std::nullopt;
  }

  Step specialRelativeOrAuthority(int c) {
    // Only two slashes start a new authority here; "http:/x" with an http base stays relative and
    // keeps the base's host.
    if (c == '/' && remaining().starts_with('/')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::Relative;
      --pointer_;
    }
    return std::nullopt;
  }

  Step pathOrAuthority(int c) {
    if (c == '/') {
      state_ = State::Authority;
    } else {
      state_ = State::Path;
      --pointer_;
    }
    return std::nullopt;
  }

  Step relative(int c) {
    // Has to come first: whether a backslash counts as a slash below depends on the scheme.
    setScheme(base_->scheme_);
    if (isSlash(c)) {
      state_ = State::RelativeSlash;
      return std::nullopt;
    }
    copyBaseAuthority();
    copyBasePath();
    // Starts from everything but the base's fragment and then takes away what the input replaces,
    // so an empty reference gives the base without its fragment.
    url_.query_ = base_->query_;
    if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      url_.query_.reset();
      url_.shortenPath();
      state_ = State::Path;
      --pointer_;
    }
    return std::nullopt;
  }

  Step relativeSlash(int c) {
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::Authority;
    } else {
      // "/p" keeps the base's host, port and user information but none of its path, which
      // therefore starts out empty.
      copyBaseAuthority();
      state_ = State::Path;
      --pointer_;
    }
    return std::nullopt;
  }

  Step specialAuthoritySlashes(int c) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return std::nullopt;
  }

  Step specialAuthorityIgnoreSlashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::Authority;
      --pointer_;
    }
    return std::nullopt;
  }

  // Collects up to the host; an "@" turns what came before into user
  // information (the last "@" wins; earlier ones become "%40").
  Step authority(int c) {
    if (c == '@') {
      if (atSignSeen_) (passwordTokenSeen_ ? url_.password_ : url_.username_) += "%40";
      atSignSeen_ = true;
      std::string_view rest = buffer_;
      if (!passwordTokenSeen_) {
        // The first ":" ever seen ends the user name.
        const std::size_t colon = rest.find(':');
        // Without a colon the count is npos and the whole buffer is the user name. Once a colon
        // has been seen, later buffers go to the password whole, colons included.
        appendPercentEncoded(url_.username_, rest.substr(0, colon), kUserinfoSet);
        passwordTokenSeen_ = colon != std::string_view::npos;
        rest = passwordTokenSeen_ ? rest.substr(colon + 1) : std::string_view();
      }
      appendPercentEncoded(url_.password_, rest, kUserinfoSet);
      buffer_.clear();
    } else if (endsAuthority(c)) {
      if (atSignSeen_ && buffer_.empty()) return UrlError::HostMissing;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += takeRun(
          [&](char b) { return b != '@' && !endsAuthority(static_cast<unsigned char>(b)); });
    }
    return std::nullopt;
  }

  Step takeHost() {
    // The flag is true for a scheme that is not special. On success buffer_ is left empty for the
    // next state.
    auto parsed = parseHost(buffer_, !special_);
    if (!parsed) return UrlError::InvalidHost;
    url_.host_ = std::move(*parsed);
    buffer_.clear();
    return std::nullopt;
  }

  Step host(int c) {
    // Inside brackets a colon is part of an IPv6 address, so in "[::1]:80" only the last one
    // starts the port.
    if (c == ':' && !insideBrackets_) {
      if (buffer_.empty()) return UrlError::HostMissing;
      if (const auto error = takeHost()) return error;
      state_ = State::Port;
    } else if (endsAuthority(c)) {
      // The byte that ends the host also decides how the path starts, so the next state has to see
      // it again.
      --pointer_;
      if (special_ && buffer_.empty()) return UrlError::HostMissing;
      if (const auto error = takeHost()) return error;
      state_ = State::PathStart;
    } else {
      if (c == '[') insideBrackets_ = true;
      if (c == ']') insideBrackets_ = false;
      // The current byte is taken whatever it is, while a bracket or colon further on ends the
      // run. Each bracket thus gets a step of its own, which keeps insideBrackets_ up to date.
      buffer_ += takeRun([&](char b) {
        return b != ':' && b != '[' && b != ']' && !endsAuthority(static_cast<unsigned char>(b));
      });
    }
    return std::nullopt;
  }

  Step port(int c) {
    if (isAsciiDigit(c)) {
      // Only whether the number exceeds 65535 matters, so it saturates.
      portValue_ =
          std::min<std::uint32_t>(portValue_ * 10 + static_cast<std::uint32_t>(c - '0'), 100000);
      portDigitSeen_ = true;
    } else if (endsAuthority(c)) {
      if (portDigitSeen_) {
        // The cap of 100000 is above the limit, so a number too large stays too large however many
        // digits follow. The product before capping is at most 1000009, which cannot overflow.
        if (portValue_ > 65535) return UrlError::InvalidPort;
        const auto value = static_cast<std::uint16_t>(portValue_);
        if (defaultPort(url_.scheme_) == value) {
          url_.port_.reset();
        } else {
          url_.port_ = value;
        }
      }
      state_ = State::PathStart;
      --pointer_;
    } else {
      return UrlError::InvalidPort;
    }
    return std::nullopt;
  }

  Step file(int c) {
    setScheme("file");
    url_.host_ = Host{};
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
      return std::nullopt;
    }
    if (baseIsFile()) {
      url_.host_ = base_->host_;
      copyBasePath();
      url_.query_ = base_->query_;
      if (c == '?') {
        startQuery();
        return std::nullopt;
      }
      if (c == '#') {
        startFragment();
        return std::nullopt;
      }
      if (c != kEof) {
        url_.query_.reset();
        if (startsWithWindowsDriveLetter(fromPointer())) {
          url_.clearPath();
        } else {
          url_.shortenPath();
        }
      } else {
        // Nothing follows, so the copied path is complete; the path state would add an empty
        // segment to it at kEof.
        return std::nullopt;
      }
    }
    state_ = State::Path;
    --pointer_;
    return std::nullopt;
  }

  Step fileSlash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return std::nullopt;
    }
    if (baseIsFile()) {
      url_.host_ = base_->host_;
      if (!startsWithWindowsDriveLetter(fromPointer()) && base_->pathStartsWithDriveLetter()) {
        url_.appendPathSegment(std::string_view(base_->path_).substr(1, 2));
      }
    }
    state_ = State::Path;
    --pointer_;
    return std::nullopt;
  }

  Step fileHost(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    // Both the path and the path start need to see the byte that ended the host.
    --pointer_;
    if (isWindowsDriveLetter(buffer_)) {
      // "file://c:/" is a drive letter, not a host; the path state takes the
      // buffer over.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host_ = Host{};
      state_ = State::PathStart;
    } else {
      if (const auto error = takeHost()) return error;
      if (url_.host_->text == "localhost") url_.host_ = Host{};
      state_ = State::PathStart;
    }
    return std::nullopt;
  }

  Step pathStart(int c) {
    if (special_) {
      state_ = State::Path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') --pointer_;
    }
    return std::nullopt;
  }

  Step path(int c) {
    const bool slash = isSlash(c);
    if (c != kEof && !slash && c != '?' && c != '#') {
      // buffer_ holds the segment already encoded, so the dot and drive letter tests below look at
      // the encoded text.
      appendPercentEncoded(
          buffer_, takeRun([&](char b) { return !isSlash(b) && b != '?' && b != '#'; }), kPathSet);
      return std::nullopt;
    }
    if (isDoubleDotSegment(buffer_)) {
      url_.shortenPath();
      // A path that ends in dots keeps its final slash: "/a/b/.." is cut to "/a" and becomes
      // "/a/". When a slash follows, the next segment supplies it.
      if (!slash) url_.appendPathSegment("");
    } else if (isSingleDotSegment(buffer_)) {
      if (!slash) url_.appendPathSegment("");
    } else {
      // Only the first segment can be a drive, so "C|" further down the path stays as it is.
      if (url_.scheme_ == "file" && url_.pathSegments_ == 0 && isWindowsDriveLetter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.appendPathSegment(buffer_);
    }
    buffer_.clear();
    if (c == '?') startQuery();
    if (c == '#') startFragment();
    return std::nullopt;
  }

  Step opaquePath(int c) {
    if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c == ' ') {
      // A space right before the query or fragment is escaped, so that the
      // path does not lose it when they are removed again.
      const std::string_view rest = remaining();
      const bool beforeSuffix = rest.starts_with('?') || rest.starts_with('#');
      url_.path_ += beforeSuffix ? "%20" : " ";
    } else if (c != kEof) {
      // The run stops at spaces so that each one is looked at with the byte after it: "a  ?" gives
      // "a %20".
      appendPercentEncoded(url_.path_,
                           takeRun([](char b) { return b != '?' && b != '#' && b != ' '; }),
                           kC0ControlSet);
    }
    return std::nullopt;
  }

  Step query(int c) {
    if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      appendPercentEncoded(*url_.query_, takeRun([](char b) { return b != '#'; }),
                           special_ ? kSpecialQuerySet : kQuerySet);
    }
    return std::nullopt;
  }

  Step fragment(int c) {
    if (c != kEof)
      appendPercentEncoded(*url_.fragment_, takeRun([](char) { return true; }), kFragmentSet);
    return std::nullopt;
  }

  const std::string input_;
  const Url* const base_;
  Url url_;
  State state_ = State::SchemeStart;
  // Signed, because a restart sets it to -1.
  std::ptrdiff_t pointer_ = 0;
  // Holds in turn the scheme, the authority, the host and one path segment.
  std::string buffer_;
  bool special_ = false;
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
  bool portDigitSeen_ = false;
  std::uint32_t portValue_ = 0;
};

bool Url::isSpecial() const {
  return isSpecialScheme(scheme_);
}

// Looks for ":" alone, since path() has already rewritten a bar. "/C:" and "/C:/x" pass, "/C:x"
// does not.
bool Url::pathStartsWithDriveLetter() const {
  return !opaquePath_ && pathSegments_ >= 1 && path_.size() >= 3 &&
         isAsciiAlpha(static_cast<unsigned char>(path_[1])) && path_[2] == ':' &&
         (path_.size() == 3 || path_[3] == '/');
}

// An empty segment adds just a slash, which is how a path gets its final "/".
void Url::appendPathSegment(std::string_view segment) {
  path_ += '/';
  path_ += segment;
  ++pathSegments_;
}

void Url::shortenPath() {
  if (pathSegments_ == 0) return;
  // The drive is never removed, so ".." at "/C:" stays there.
  if (scheme_ == "file" && pathSegments_ == 1 && pathStartsWithDriveLetter()) return;
  // Each segment was added with a slash in front, so with a count above zero the search finds one.
  path_.resize(path_.rfind('/'));
  --pathSegments_;
}

void Url::clearPath() {
  path_.clear();
  pathSegments_ = 0;
}

std::string Url::href() const {
  std::string out = scheme_ + ':';
  // Tests for a host being present, not for its text: an empty one still writes "//".
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ':' + password_;
      out += '@';
    }
    out += host();
  } else if (!opaquePath_ && pathSegments_ > 1 && path_.starts_with("//")) {
    // Without it the empty first segment would read back as a host.
    out += "/.";
  }
  out += path_;
  // A query that is present but empty still writes "?", whereas search() answers with an empty
  // string for it.
  if (query_) out += '?' + *query_;
  if (fragment_) out += '#' + *fragment_;
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    const auto inner = parseUrl(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!isSpecial() || scheme_ == "file") return "null";
  return scheme_ + "://" + host();
}

std::string Url::host() const {
  if (!host_) return std::string();
  if (!port_) return host_->text;
  return host_->text + ':' + std::to_string(*port_);
}

std::string Url::search() const {
  return query_ && !query_->empty() ? '?' + *query_ : std::string();
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? '#' + *fragment_ : std::string();
}

// base is read only during the call; what the result needs from it is copied.
std::expected<Url, UrlError> parseUrl(std::string_view input, const Url* base) {
  return UrlParser(input, base).run();
}

}  // namespace quorvix::url
