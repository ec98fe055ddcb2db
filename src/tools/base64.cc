/*
 * Turns bytes into Base64 text and back. Encoding sizes the result first, has encodeGroups write
 * the whole three-byte groups and finishes one or two leftover bytes by hand. Decoding goes
 * through Base64Decoder, which keeps an unfinished group, the padding count and the failure flag
 * between decode calls, so finish must follow the last piece to flush that group and judge the
 * ending. decodeBase64 runs the same decoder over a single piece.
 */
#include "tools/base64.h"

#include <array>
#include <cstdint>
#include <memory>

#include "text/string_fill.h"
#include "tools/base64_kernels.h"

namespace quorvix::tools {

namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decoding table: a sextet value (0..63) or one of these markers.
constexpr std::uint8_t kWhiteSpace = 0xFD;
constexpr std::uint8_t kPadding = 0xFE;
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kStandardAlphabet[i])] = i;
    table[static_cast<unsigned char>(kUrlAlphabet[i])] = i;
  }
  // ASCII white space of the Infra Standard: no vertical tab.
  for (const char c : {'\t', '\n', '\f', '\r', ' '})
    table[static_cast<unsigned char>(c)] = kWhiteSpace;
  table['='] = kPadding;
  return table;
}
constexpr auto kDecode = makeDecodeTable();

// The output is written in place: zeroing megabytes first would cost as
// much as the encoding.
std::string encodeWith(std::string_view bytes, const char* alphabet, bool pad,
                       Base64Kernel kernel) {
  const std::size_t full = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  std::size_t size = full * 4;
  // Five bytes make one full group and two left over: 8 characters with padding, 7 without.
  if (rest != 0) size += pad ? 4 : rest + 1;
  std::string out;
  text::fillString(out, size, [&](char* buffer, std::size_t) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    encodeGroups(kernel, in, full, buffer, alphabet);
    in += full * 3;
    char* dst = buffer + full * 4;
    if (rest != 0) {
      // A missing second byte counts as zero bits. The single byte 0x4D gives the group 0x4D0000,
      // whose top sextets are 19 and 16, so the output is "TQ", then "==" when padded.
      const std::uint32_t group = (in[0] << 16) | (rest == 2 ? in[1] << 8 : 0);
      dst[0] = alphabet[group >> 18];
      dst[1] = alphabet[(group >> 12) & 0x3F];
      if (rest == 2) {
        dst[2] = alphabet[(group >> 6) & 0x3F];
      } else if (pad) {
        dst[2] = '=';
      }
      if (pad) dst[3] = '=';
    }
    return size;
  });
  return out;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  return encodeBase64(bytes, bestBase64Kernel());
}

std::string encodeBase64(std::string_view bytes, Base64Kernel kernel) {
  return encodeWith(bytes, kStandardAlphabet, true, kernel);
}

std::string encodeBase64Url(std::string_view bytes) {
  return encodeBase64Url(bytes, bestBase64Kernel());
}

std::string encodeBase64Url(std::string_view bytes, Base64Kernel kernel) {
  return encodeWith(bytes, kUrlAlphabet, false, kernel);
}

std::optional<std::string> decodeBase64(std::string_view text) {
  return decodeBase64(text, bestBase64Kernel());
}

std::optional<std::string> decodeBase64(std::string_view text, Base64Kernel kernel) {
  std::string out;
  bool valid = false;
  const std::size_t room = Base64Decoder::roomFor(text.size());
  text::fillString(out, room, [&](char* buffer, std::size_t) {
    Base64Decoder decoder(kernel);
    const std::optional<std::size_t> length = decoder.decode(text, buffer);
    const std::optional<std::size_t> last =
        length ? decoder.finish(buffer + *length) : std::nullopt;
    valid = last.has_value();
    return valid ? *length + *last : 0;
  });
  if (!valid) return std::nullopt;
  return out;
}

void encodeBase64Pieces(std::string_view bytes,
                        const std::function<void(std::string_view)>& write) {
  // Reused for each full piece, so write must be done with the characters it gets before it
  // returns.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBase64PieceBytes / 3 * 4);
  const Base64Kernel kernel = bestBase64Kernel();
  // Strictly greater, so the last piece, even a full one, is left for encodeBase64 below, and
  // empty input never reaches write.
  while (bytes.size() > kBase64PieceBytes) {
    const std::string_view piece = bytes.substr(0, kBase64PieceBytes);
    encodeGroups(kernel, reinterpret_cast<const std::uint8_t*>(piece.data()), kBase64PieceBytes / 3,
                 buffer.get(), kStandardAlphabet);
    write({buffer.get(), kBase64PieceBytes / 3 * 4});
    bytes.remove_prefix(kBase64PieceBytes);
  }
  if (!bytes.empty()) write(encodeBase64(bytes, kernel));
}

// Whole groups of four alphabet characters are the common case, and long
// runs of them go a block at a time.
std::optional<std::size_t> Base64Decoder::decode(std::string_view piece, char* out) {
  if (failed_) return std::nullopt;
  auto* dst = reinterpret_cast<std::uint8_t*>(out);
  const auto* end = dst + roomFor(piece.size());
  const auto* in = reinterpret_cast<const std::uint8_t*>(piece.data());
  const std::size_t size = piece.size();
  std::size_t i = 0;
  const auto fail = [this] {
    failed_ = true;
    return std::nullopt;
  };
  while (i < size) {
    // A block may start only between groups and before any "=": otherwise its sextets would join
    // the wrong group, or characters after padding would pass.
    if (sextets_ == 0 && padding_ == 0 && i + 32 <= size) {
      const DecodedBlocks blocks =
          decodeBlocks(kernel_, piece.substr(i), dst, static_cast<std::size_t>(end - dst));
      i += blocks.read;
      dst += blocks.written;
      // With nothing read, control must fall through to the steps below, which consume at least
      // one character; trying again here would loop forever.
      if (blocks.read != 0) continue;
    }
    if (sextets_ == 0 && padding_ == 0 && i + 4 <= size) {
      const std::uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]],
                         d = kDecode[in[i + 3]];
      // Sextets stay below 0x40 while all three markers have both top bits set, so one test on the
      // OR sends a group with white space, padding or a bad byte to the slow path.
      if (((a | b | c | d) & 0xC0) == 0) {
        const std::uint32_t g = (a << 18) | (b << 12) | (c << 6) | d;
        dst[0] = static_cast<std::uint8_t>(g >> 16);
        dst[1] = static_cast<std::uint8_t>(g >> 8);
        dst[2] = static_cast<std::uint8_t>(g);
        dst += 3;
        i += 4;
        continue;
      }
    }
    // One character at a time until the group closes. In "TW\nFu" the newline is skipped, the
    // fourth sextet completes "Man", and the fast paths can resume.
    const std::uint8_t v = kDecode[in[i++]];
    if (v == kWhiteSpace) continue;
    if (v == kInvalid) return fail();
    if (v == kPadding) {
      // Only one or two "=" at the very end are allowed.
      if (++padding_ > 2) return fail();
      continue;
    }
    if (padding_ != 0) return fail();
    group_ = (group_ << 6) | v;
    if (++sextets_ == 4) {
      dst[0] = static_cast<std::uint8_t>(group_ >> 16);
      dst[1] = static_cast<std::uint8_t>(group_ >> 8);
      dst[2] = static_cast<std::uint8_t>(group_);
      dst += 3;
      group_ = 0;
      sextets_ = 0;
    }
  }
  return static_cast<std::size_t>(dst - reinterpret_cast<std::uint8_t*>(out));
}

std::optional<std::size_t> Base64Decoder::finish(char* out) const {
  if (failed_) return std::nullopt;
  // The "=" are removed only when they complete a multiple of four.
  if (padding_ != 0 && (sextets_ + padding_) % 4 != 0) return std::nullopt;
  // Two sextets hold 12 bits, one byte and 4 dropped bits; three hold 18, two bytes and 2 dropped.
  // "TQ" gives 1232, and 1232 >> 4 is 77, "M". A lone sextet has too few bits for a byte and is
  // refused.
  switch (sextets_) {
    case 0:
      return 0;
    case 2:
      out[0] = static_cast<char>(group_ >> 4);
      return 1;
    case 3:
      out[0] = static_cast<char>(group_ >> 10);
      out[1] = static_cast<char>(group_ >> 2);
      return 2;
    default:
      return std::nullopt;
  }
}

}  // namespace quorvix::tools
