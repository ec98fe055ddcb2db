#include "url/host.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

#include "text/utf8.h"
#include "url/percent_encode_set.h"

namespace quorvix::url {

namespace {

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isAsciiHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexDigitValue(char c) {
  if (isAsciiDigit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

constexpr std::string_view kForbiddenHostCodePoints{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool isForbiddenHostCodePoint(char c) {
  return kForbiddenHostCodePoints.find(c) != std::string_view::npos;
}

bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// Values at or above this stand for "too large for any address part"; the
// parser only compares against 2^32, so saturating keeps long digit runs
// from overflowing.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// The IPv4 number parser: decimal, octal after a leading "0", hexadecimal
// after "0x". "0x" alone is zero.
std::optional<std::uint64_t> parseIpv4Number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    unsigned digit = 0;
    if (radix == 16 && isAsciiHexDigit(c)) {
      digit = hexDigitValue(c);
    } else if (isAsciiDigit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = std::min(value * radix + digit, kSaturated);
  }
  return value;
}

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Errors that UTS #46 leaves out under CheckHyphens=false and
// VerifyDnsLength=false; ICU reports them regardless, so they are ignored.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> nameToAscii(const UIDNA* idna, std::string_view domain) {
  std::string out(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// The label separators of UTS #46: full stop, ideographic full stop,
// fullwidth full stop and halfwidth ideographic full stop.
constexpr std::string_view kLabelSeparators[] = {".", "\xE3\x80\x82", "\xEF\xBC\x8E",
                                                 "\xEF\xBD\xA1"};

// The first label separator at or after `from`: its position and length.
std::pair<std::size_t, std::size_t> findLabelSeparator(std::string_view domain, std::size_t from) {
  for (std::size_t pos = from; pos < domain.size(); ++pos) {
    for (const std::string_view separator : kLabelSeparators) {
      if (domain.substr(pos).starts_with(separator)) return {pos, separator.size()};
    }
  }
  return {domain.size(), 0};
}

// True when the domain holds a right-to-left character (bidirectional class
// R, AL or AN), which makes it a Bidi domain name whose every label must
// satisfy the Bidi rule.
bool isBidiDomain(std::string_view domain) {
  for (std::size_t pos = 0; pos < domain.size();) {
    const auto [codePoint, length] = text::decodeUtf8(domain, pos);
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(codePoint));
    if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC ||
        direction == U_ARABIC_NUMBER) {
      return true;
    }
    pos += length;
  }
  return false;
}

// ICU rewrites the domain in place label by label, at a cost that grows with
// what follows each label: a host of millions of short labels would take
// quadratic time. A long domain therefore goes through ICU in pieces of whole
// labels. The one rule that spans labels is the Bidi rule, which applies to
// all labels once any label is right-to-left; a Hebrew label added to each
// piece of such a domain keeps it in force, and its output is cut off again.
constexpr std::size_t kIdnaPieceSize = 4096;
constexpr std::string_view kRightToLeftLabel = ".\xD7\x90";  // U+05D0
constexpr std::string_view kRightToLeftLabelAscii = ".xn--4db";

std::optional<std::string> uts46ToAscii(std::string_view domain) {
  if (domain.size() > static_cast<std::size_t>(INT32_MAX) / 2) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UIDNA, IdnaCloser> idna(uidna_openUTS46(
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
  if (U_FAILURE(status)) return std::nullopt;
  if (domain.size() <= kIdnaPieceSize) return nameToAscii(idna.get(), domain);

  const bool bidi = isBidiDomain(domain);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const auto [end, separatorLength] = findLabelSeparator(domain, start + kIdnaPieceSize);
    std::string piece(domain.substr(start, end - start));
    if (bidi) piece += kRightToLeftLabel;
    auto converted = nameToAscii(idna.get(), piece);
    if (!converted) return std::nullopt;
    if (bidi) {
      if (!converted->ends_with(kRightToLeftLabelAscii)) return std::nullopt;
      converted->resize(converted->size() - kRightToLeftLabelAscii.size());
    }
    out += *converted;
    if (end == domain.size()) return out;
    out += '.';
    start = end + separatorLength;
  }
}

std::optional<Host> parseOpaqueHost(std::string_view input) {
  if (std::any_of(input.begin(), input.end(), isForbiddenHostCodePoint)) return std::nullopt;
  return Host{input.empty() ? HostKind::Empty : HostKind::Opaque,
              percentEncode(input, kC0ControlSet)};
}

}  // namespace

std::optional<std::string> domainToAscii(std::string_view domain) {
  std::string result;
  if (std::all_of(domain.begin(), domain.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // For web compatibility an ASCII domain is only lower-cased: even an
    // "xn--" label that is no valid Punycode, or that decodes to something
    // UTS #46 disallows, stays as written. This also keeps long hosts linear.
    result.assign(domain);
    std::transform(result.begin(), result.end(), result.begin(), asciiLower);
  } else {
    auto mapped = uts46ToAscii(domain);
    if (!mapped) return std::nullopt;
    result = std::move(*mapped);
  }
  if (result.empty()) return std::nullopt;
  if (std::any_of(result.begin(), result.end(), isForbiddenDomainCodePoint)) return std::nullopt;
  return result;
}

bool endsInANumber(std::string_view domain) {
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit)) return true;
  return parseIpv4Number(last).has_value();
}

std::optional<std::uint32_t> parseIpv4(std::string_view input) {
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  std::uint64_t numbers[4] = {};
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= input.size()) {
    if (count == 4) return std::nullopt;
    const std::size_t dot = std::min(input.find('.', start), input.size());
    const auto number = parseIpv4Number(input.substr(start, dot - start));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serializeIpv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

std::optional<Ipv6Address> parseIpv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto atEnd = [&] { return pointer >= input.size(); };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++pieceIndex;
  }
  while (!atEnd()) {
    if (pieceIndex == 8) return std::nullopt;
    if (input[pointer] == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !atEnd() && isAsciiHexDigit(input[pointer])) {
      value = value * 16 + hexDigitValue(input[pointer]);
      ++pointer;
      ++length;
    }
    if (!atEnd() && input[pointer] == '.') {
      // An IPv4 address in the last 32 bits.
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (!atEnd()) {
        if (numbersSeen > 0) {
          if (input[pointer] == '.' && numbersSeen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        if (atEnd() || !isAsciiDigit(input[pointer])) return std::nullopt;
        std::optional<unsigned> ipv4Piece;
        while (!atEnd() && isAsciiDigit(input[pointer])) {
          const auto number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4Piece) {
            ipv4Piece = number;
          } else if (*ipv4Piece == 0) {
            return std::nullopt;
          } else {
            ipv4Piece = *ipv4Piece * 10 + number;
          }
          if (*ipv4Piece > 255) return std::nullopt;
          ++pointer;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + *ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (!atEnd() && input[pointer] == ':') {
      ++pointer;
      if (atEnd()) return std::nullopt;
    } else if (!atEnd()) {
      return std::nullopt;
    }
    address[pieceIndex] = static_cast<std::uint16_t>(value);
    ++pieceIndex;
  }
  if (compress) {
    std::size_t swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serializeIpv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  std::size_t bestLength = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > bestLength) {
      bestLength = end - i;
      compress = i;
    }
    i = end == i ? i + 1 : end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      out += i == 0 ? "::" : ":";
      i += bestLength - 1;
      continue;
    }
    const std::uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

std::optional<Host> parseHost(std::string_view input, bool isOpaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parseIpv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host{HostKind::Ipv6, "[" + serializeIpv6(*address) + "]"};
  }
  if (isOpaque) return parseOpaqueHost(input);

  const std::string domain = text::repairUtf8(percentDecode(input));
  auto ascii = domainToAscii(domain);
  if (!ascii) return std::nullopt;
  if (endsInANumber(*ascii)) {
    const auto address = parseIpv4(*ascii);
    if (!address) return std::nullopt;
    return Host{HostKind::Ipv4, serializeIpv4(*address)};
  }
  return Host{HostKind::Domain, std::move(*ascii)};
}

}  // namespace quorvix::url
