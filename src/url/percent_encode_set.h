#pragma once

// The percent-encode sets of the WHATWG URL Standard, and percent-encoding
// and -decoding over bytes. Every set holds all non-ASCII bytes, so encoding
// a code point's UTF-8 bytes one by one is the same as encoding the code
// point: the parser can work on bytes throughout.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix::url {

class PercentEncodeSet {
 public:
  // The C0 control set: U+0000..U+001F and everything above U+007E.
  constexpr PercentEncodeSet() {
    for (unsigned c = 0; c < 0x20; ++c) add(static_cast<unsigned char>(c));
    add(0x7F);
  }

  // This set plus the listed ASCII characters.
  constexpr PercentEncodeSet with(std::string_view chars) const {
    PercentEncodeSet result = *this;
    for (const char c : chars) result.add(static_cast<unsigned char>(c));
    return result;
  }

  constexpr bool contains(unsigned char byte) const {
    return byte >= 0x80 || ((ascii_[byte >> 6] >> (byte & 63)) & 1) != 0;
  }

 private:
  constexpr void add(unsigned char byte) { ascii_[byte >> 6] |= std::uint64_t{1} << (byte & 63); }

  std::array<std::uint64_t, 2> ascii_{};
};

inline constexpr PercentEncodeSet kC0ControlSet;
inline constexpr PercentEncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr PercentEncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr PercentEncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr PercentEncodeSet kPathSet = kQuerySet.with("?^`{}");
inline constexpr PercentEncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]|");
inline constexpr PercentEncodeSet kComponentSet = kUserinfoSet.with("$%&+,");
inline constexpr PercentEncodeSet kFormUrlencodedSet = kComponentSet.with("!'()~");

// Appends `bytes`, each byte in `set` written as "%" and two upper-case
// hexadecimal digits.
void appendPercentEncoded(std::string& out, std::string_view bytes, const PercentEncodeSet& set);
std::string percentEncode(std::string_view bytes, const PercentEncodeSet& set);

// Every "%" followed by two hexadecimal digits becomes that byte; anything
// else, a lone "%" included, is kept as it is. The result is bytes, not
// necessarily UTF-8.
std::string percentDecode(std::string_view text);

}  // namespace quorvix::url
