#include "tools/base64.h"

#include <array>
#include <cstdint>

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
  if (rest != 0) size += pad ? 4 : rest + 1;
  std::string out;
  text::fillString(out, size, [&](char* buffer, std::size_t) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    encodeGroups(kernel, in, full, buffer, alphabet);
    in += full * 3;
    char* dst = buffer + full * 4;
    if (rest != 0) {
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

// Decodes `text` into `buffer`, which has room for three bytes a four
// characters and three more (`room` in all); the length written, or nothing
// when the text is not Base64.
std::optional<std::size_t> decodeInto(std::string_view text, char* buffer, std::size_t room,
                                      Base64Kernel kernel) {
  auto* dst = reinterpret_cast<std::uint8_t*>(buffer);
  const auto* end = dst + room;
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();

  std::uint32_t group = 0;
  int sextets = 0;  // in the current group
  int padding = 0;
  std::size_t i = 0;
  while (i < size) {
    // Whole groups of four alphabet characters are the common case, and
    // long runs of them go a block at a time.
    if (sextets == 0 && padding == 0 && i + 32 <= size) {
      const DecodedBlocks blocks =
          decodeBlocks(kernel, text.substr(i), dst, static_cast<std::size_t>(end - dst));
      i += blocks.read;
      dst += blocks.written;
      if (blocks.read != 0) continue;
    }
    if (sextets == 0 && padding == 0 && i + 4 <= size) {
      const std::uint8_t a = kDecode[in[i]], b = kDecode[in[i + 1]], c = kDecode[in[i + 2]],
                         d = kDecode[in[i + 3]];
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
    const std::uint8_t v = kDecode[in[i++]];
    if (v == kWhiteSpace) continue;
    if (v == kInvalid) return std::nullopt;
    if (v == kPadding) {
      // Only one or two "=" at the very end are allowed.
      if (++padding > 2) return std::nullopt;
      continue;
    }
    if (padding != 0) return std::nullopt;
    group = (group << 6) | v;
    if (++sextets == 4) {
      dst[0] = static_cast<std::uint8_t>(group >> 16);
      dst[1] = static_cast<std::uint8_t>(group >> 8);
      dst[2] = static_cast<std::uint8_t>(group);
      dst += 3;
      group = 0;
      sextets = 0;
    }
  }
  // The "=" are removed only when they complete a multiple of four.
  if (padding != 0 && (sextets + padding) % 4 != 0) return std::nullopt;
  if (sextets == 1) return std::nullopt;
  if (sextets == 2) {
    *dst++ = static_cast<std::uint8_t>(group >> 4);
  } else if (sextets == 3) {
    *dst++ = static_cast<std::uint8_t>(group >> 10);
    *dst++ = static_cast<std::uint8_t>(group >> 2);
  }
  return static_cast<std::size_t>(dst - reinterpret_cast<std::uint8_t*>(buffer));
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
  const std::size_t room = text.size() / 4 * 3 + 3;
  text::fillString(out, room, [&](char* buffer, std::size_t) {
    const std::optional<std::size_t> length = decodeInto(text, buffer, room, kernel);
    valid = length.has_value();
    return length.value_or(0);
  });
  if (!valid) return std::nullopt;
  return out;
}

}  // namespace quorvix::tools
