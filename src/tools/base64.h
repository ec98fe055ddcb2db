#pragma once

// Base64 as the encoders and the JWT tools use it: RFC 4648 output and the
// forgiving decode of the WHATWG Infra Standard, which also takes the
// URL-safe alphabet. Both work on bytes held in a std::string.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/base64_kernels.h"

namespace quorvix::tools {

// The standard alphabet, padded with "=" to a multiple of four characters.
std::string encodeBase64(std::string_view bytes);
// The same through the given inner loops, which give the same bytes.
std::string encodeBase64(std::string_view bytes, Base64Kernel kernel);

// The URL-safe alphabet without padding (RFC 4648 section 5), as JWTs carry it.
std::string encodeBase64Url(std::string_view bytes);
std::string encodeBase64Url(std::string_view bytes, Base64Kernel kernel);

// "-" and "_" count as "+" and "/"; ASCII white space is ignored; one or two
// final "=" may stand when the length is a multiple of four; leftover bits
// of a final partial group are dropped. Nothing for text that is not Base64.
std::optional<std::string> decodeBase64(std::string_view text);
std::optional<std::string> decodeBase64(std::string_view text, Base64Kernel kernel);

// Encodes `bytes` a piece of at most kBase64PieceBytes bytes at a time, in a
// buffer of its own, and hands each piece's characters to `write`; the
// pieces joined are encodeBase64(bytes). For outputs too large to be worth
// holding whole. A multiple of three, so that only the last piece has a
// partial group; a piece's characters stay in the processor's cache.
inline constexpr std::size_t kBase64PieceBytes = 3 << 16;
void encodeBase64Pieces(std::string_view bytes, const std::function<void(std::string_view)>& write);

// Decodes a text given in pieces, cut anywhere, exactly as decodeBase64
// decodes it whole.
class Base64Decoder {
 public:
  explicit Base64Decoder(Base64Kernel kernel = bestBase64Kernel()) : kernel_(kernel) {}

  // The room `decode` needs for a piece of `size` characters: the group
  // begun in earlier pieces may end in it.
  static constexpr std::size_t roomFor(std::size_t size) { return size / 4 * 3 + 3; }

  // Decodes the next piece into `out`, which has roomFor(piece.size())
  // bytes: how many it wrote, or nothing once the text is not Base64.
  std::optional<std::size_t> decode(std::string_view piece, char* out);

  // After the last piece: writes the one or two bytes of a final partial
  // group to `out` and returns their count, or nothing when the text cannot
  // end where it does.
  std::optional<std::size_t> finish(char* out) const;

 private:
  Base64Kernel kernel_;
  std::uint32_t group_ = 0;
  int sextets_ = 0;  // in the current group
  int padding_ = 0;
  bool failed_ = false;
};

}  // namespace quorvix::tools
