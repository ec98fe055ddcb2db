#include "tools/encoders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/percent_encoding.h"
#include "text/string_fill.h"
#include "text/trim.h"
#include "text/utf8.h"
#include "tools/base64.h"
#include "tools/html_entities.h"

namespace quorvix::tools {

namespace {

// --- base64 -----------------------------------------------------------------

// Sixteen bytes at a time through the compiler's vector extensions (SSE2 or
// NEON): the detector sees whole pastes and must stay far below a
// millisecond per megabyte.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// All lanes 0 when every byte is in `[A-Za-z0-9+/=_-]`. Each comparison
// gives 0 or all ones per lane.
inline Bytes16 outsideBase64Class(Bytes16 c) {
  const auto inClass = (static_cast<Bytes16>((c | 0x20) - 'a') < 26) |
                       (static_cast<Bytes16>(c - '0') < 10) | (c == '+') | (c == '/') | (c == '=') |
                       (c == '_') | (c == '-');
  return Bytes16(~inClass);  // signed lanes to unsigned, bits unchanged
}

// All lanes 0 when every byte is below 0x80.
inline Bytes16 outsideAscii(Bytes16 c) {
  return c & 0x80;
}

// All lanes 0 when every byte is readable (see isReadableByteView).
inline Bytes16 outsideReadable(Bytes16 c) {
  const auto readable =
      (static_cast<Bytes16>(c - 0x09) < 5) | (static_cast<Bytes16>(c - 0x20) < 0x5F) | (c == 0xA0);
  return Bytes16(~readable);
}

// Whether `outside` leaves every byte of `text` 0, 64 bytes a step and
// stopping within a step of the first byte it marks. The bytes past the last
// whole step go through the same test in a zeroed vector, one at a time.
template <Bytes16 (*outside)(Bytes16)>
bool noByteOutside(std::string_view text) {
  const auto at = [&](std::size_t i) {
    Bytes16 c;
    std::memcpy(&c, text.data() + i, sizeof c);
    return outside(c);
  };
  constexpr std::size_t kStep = 64;
  std::size_t i = 0;
  for (; i + kStep <= text.size(); i += kStep) {
    const Bytes16 marked = at(i) | at(i + 16) | at(i + 32) | at(i + 48);
    std::uint64_t halves[2];
    std::memcpy(halves, &marked, sizeof halves);
    if ((halves[0] | halves[1]) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    const Bytes16 c = {static_cast<std::uint8_t>(text[i])};
    if (outside(c)[0] != 0) return false;
  }
  return true;
}

// `^[A-Za-z0-9+/=_-]{minLength,}$`.
bool isBase64Class(std::string_view text, std::size_t minLength) {
  return text.size() >= minLength && noByteOutside<outsideBase64Class>(text);
}

// Texts of the Base64 class can only decode when their length leaves 0 or 1
// over from 4; the tool and its detector both ask for that.
bool hasBase64Length(std::string_view text) {
  return text.size() % 4 <= 1;
}

bool isAscii(std::string_view text) {
  return noByteOutside<outsideAscii>(text);
}

// The byte view: one byte per character U+0000..U+00FF. Anything above, a
// lone surrogate or a byte that is not UTF-8 has no byte.
std::optional<std::string> toByteView(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      bytes += static_cast<char>(b);
      continue;
    }
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    bytes += static_cast<char>(((b & 0x1F) << 6) | (next & 0x3F));
    ++i;
  }
  return bytes;
}

std::string fromByteView(std::string bytes) {
  // ASCII bytes are already their own UTF-8 text.
  if (isAscii(bytes)) return bytes;
  std::size_t high = 0;
  for (const char c : bytes) high += static_cast<std::uint8_t>(c) >> 7;
  std::string out;
  text::fillString(out, bytes.size() + high, [&](char* buffer, std::size_t) {
    char* dst = buffer;
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      if (b < 0x80) {
        *dst++ = c;
      } else {
        *dst++ = static_cast<char>(0xC0 | (b >> 6));
        *dst++ = static_cast<char>(0x80 | (b & 0x3F));
      }
    }
    return static_cast<std::size_t>(dst - buffer);
  });
  return out;
}

std::optional<std::string> encodeByteView(std::string_view text) {
  // Plain ASCII is its own byte view; no copy of a large input.
  if (isAscii(text)) return encodeBase64(text);
  const auto bytes = toByteView(text);
  if (!bytes) return std::nullopt;
  return encodeBase64(*bytes);
}

// Printable ASCII, ASCII white space (TAB to CR) and the no-break space.
bool isReadableByteView(std::string_view bytes) {
  return noByteOutside<outsideReadable>(bytes);
}

constexpr std::string_view kEncodeFailure = "Failed to encode";

// Decoded as it is written, Base64 goes in pieces of as many characters as
// an encoded piece has.
constexpr std::size_t kPieceCharacters = kBase64PieceBytes / 3 * 4;

// Decodes `text` a piece at a time and hands each piece's bytes to `use`
// until it answers false; whether the whole text decoded and every piece
// was taken.
template <typename Use>
bool decodeInPieces(std::string_view text, Use use) {
  Base64Decoder decoder;
  const auto buffer =
      std::make_unique_for_overwrite<char[]>(Base64Decoder::roomFor(kPieceCharacters));
  for (std::size_t at = 0; at < text.size(); at += kPieceCharacters) {
    const auto length = decoder.decode(text.substr(at, kPieceCharacters), buffer.get());
    if (!length || !use(std::string_view(buffer.get(), *length))) return false;
  }
  const auto last = decoder.finish(buffer.get());
  return last && use(std::string_view(buffer.get(), *last));
}

// The tool's choice without holding the bytes: it decodes a text of the
// Base64 pattern whose bytes are readable, and not none; anything else it
// encodes.
bool decodesReadably(std::string_view text) {
  if (!isBase64Class(text, 4) || !hasBase64Length(text)) return false;
  std::size_t length = 0;
  const bool readable = decodeInPieces(text, [&](std::string_view bytes) {
    length += bytes.size();
    return isReadableByteView(bytes);
  });
  return readable && length > 0;
}

void writeByteView(std::string_view bytes, OutputSink& sink) {
  if (bytes.empty()) return;
  if (isAscii(bytes)) {
    sink.write(bytes);
  } else {
    sink.write(fromByteView(std::string(bytes)));
  }
}

// --- url ----------------------------------------------------------------------

ToolResult withAction(ToolResult result, std::string_view action) {
  result.meta.emplace_back("action", std::string(action));
  return result;
}

// --- html-escape --------------------------------------------------------------

bool startsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isAsciiHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// After "&#" or "&#x": one or more digits, then ";".
bool digitsThenSemicolon(std::string_view rest, bool (*isDigit)(char)) {
  std::size_t i = 0;
  while (i < rest.size() && isDigit(rest[i])) ++i;
  return i > 0 && i < rest.size() && rest[i] == ';';
}

// `&(?:amp|lt|gt|quot|#39|#x27|#\d+|#x[0-9a-f]+);` with the i flag.
bool hasUnescapeTrigger(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(text.data() + pos, '&', text.size() - pos);
    if (!found) return false;
    pos = static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
    const std::string_view rest = text.substr(pos);
    for (const std::string_view name : {"amp;", "lt;", "gt;", "quot;"}) {
      if (startsWithIgnoringCase(rest, name)) return true;
    }
    if (rest.starts_with('#')) {
      if (digitsThenSemicolon(rest.substr(1), isAsciiDigit)) return true;
      if (startsWithIgnoringCase(rest.substr(1), "x") &&
          digitsThenSemicolon(rest.substr(2), isAsciiHexDigit)) {
        return true;
      }
    }
  }
  return false;
}

// The replacement of each byte that escaping changes; empty for the others.
constexpr std::array<std::string_view, 256> makeHtmlEscapeTable() {
  std::array<std::string_view, 256> table{};
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&quot;";
  table['\''] = "&#39;";
  return table;
}
constexpr auto kHtmlEscape = makeHtmlEscapeTable();

std::string escapeHtml(std::string_view text) {
  std::size_t size = text.size();
  for (const char c : text) {
    const std::size_t length = kHtmlEscape[static_cast<unsigned char>(c)].size();
    size += length - (length != 0);
  }
  std::string out;
  text::fillString(out, size, [&](char* buffer, std::size_t) {
    char* dst = buffer;
    for (const char c : text) {
      const std::string_view escape = kHtmlEscape[static_cast<unsigned char>(c)];
      if (escape.empty()) {
        *dst++ = c;
      } else {
        dst = std::copy(escape.begin(), escape.end(), dst);
      }
    }
    return static_cast<std::size_t>(dst - buffer);
  });
  return out;
}

}  // namespace

ToolResult base64Execute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  if (isBase64Class(text, 4) && hasBase64Length(text)) {
    auto bytes = decodeBase64(text);
    // Only a readable result counts as a decoding; anything else is encoded.
    if (bytes && !bytes->empty() && isReadableByteView(*bytes)) {
      return ToolResult::okCopy(fromByteView(std::move(*bytes)));
    }
  }
  auto encoded = encodeByteView(text);
  if (!encoded) return ToolResult::fail(std::string(kEncodeFailure));
  return ToolResult::okCopy(std::move(*encoded));
}

// The choices of base64Execute, made over the text twice in pieces where it
// decodes (once to choose, once to write) rather than holding the bytes.
ToolResult base64Write(std::string_view input, const ToolEnv& /*env*/, OutputSink& sink) {
  const std::string_view text = text::trim(input);
  const auto write = [&sink](std::string_view piece) { sink.write(piece); };
  if (decodesReadably(text)) {
    decodeInPieces(text, [&](std::string_view bytes) {
      writeByteView(bytes, sink);
      return true;
    });
  } else if (isAscii(text)) {
    encodeBase64Pieces(text, write);
  } else if (const auto bytes = toByteView(text)) {
    encodeBase64Pieces(*bytes, write);
  } else {
    return ToolResult::fail(std::string(kEncodeFailure));
  }
  return ToolResult::okCopy(SharedText());
}

bool base64Detect(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  return hasBase64Length(trimmed) && isBase64Class(trimmed, 20);
}

std::optional<std::string> base64Explain(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (isBase64Class(text, 4)) {
    if (auto bytes = decodeBase64(text))
      return "Base64 decoded: " + fromByteView(std::move(*bytes));
  }
  const auto encoded = encodeByteView(text);
  if (!encoded) return std::nullopt;
  return "Base64 encoded: " + *encoded;
}

ToolResult urlExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  if (text::containsPercentEscape(text)) {
    if (auto decoded = text::decodeUriComponent(text)) {
      return withAction(ToolResult::okCopy(std::move(*decoded)), "decoded");
    }
  }
  auto encoded = text::encodeUriComponent(text);
  if (!encoded) {
    // A lone surrogate has no UTF-8 form and encodeURIComponent would throw.
    // The tool must not fail on text, so such a surrogate is encoded as
    // U+FFFD (%EF%BF%BD), the character it turns into whenever it leaves
    // the process anyway.
    encoded = text::encodeUriComponent(text::toWellFormed(text));
  }
  return withAction(ToolResult::okCopy(std::move(encoded).value_or(std::string())), "encoded");
}

bool urlDetect(std::string_view text) {
  return text::containsPercentEscape(text::trim(text));
}

ToolResult htmlEscapeExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  if (hasUnescapeTrigger(text)) {
    return withAction(ToolResult::okCopy(decodeCharacterReferences(text)), "unescaped");
  }
  return withAction(ToolResult::okCopy(escapeHtml(text)), "escaped");
}

}  // namespace quorvix::tools
