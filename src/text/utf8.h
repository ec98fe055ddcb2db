#pragma once

// UTF-8 handling. Text inside the core is UTF-8 in std::string; a lone
// surrogate that has to survive (a JSON "\ud800" escape) is kept in its
// generalised three-byte form (WTF-8: ED A0..BF xx). Text that leaves the
// process goes through toWellFormed first.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvix::text {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// One decoded code point and the number of bytes it took. A byte sequence that
// is not UTF-8 decodes to U+FFFD over its maximal ill-formed subpart (at least
// one byte), as the WHATWG Encoding Standard's decoder does. WTF-8 surrogates
// decode to the surrogate itself. A position at or past the end answers
// U+FFFD with length 0.
struct DecodedChar {
  char32_t codePoint;
  std::size_t length;
};
DecodedChar decodeUtf8(std::string_view text, std::size_t pos);

// A surrogate is written as WTF-8; a value above U+10FFFF as U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// True when the bytes are UTF-8 (WTF-8 surrogates count as invalid).
bool isValidUtf8(std::string_view bytes);

// Replaces every ill-formed sequence by U+FFFD, as TextDecoder does (bytes
// from outside are UTF-8, so a WTF-8 surrogate is three ill-formed bytes and
// gives three U+FFFD); valid input is handed back without copying.
std::string repairUtf8(std::string bytes);

// Replaces every lone WTF-8 surrogate (and any ill-formed byte) by U+FFFD. A
// high surrogate directly followed by a low one becomes the character the two
// stand for: joining a text that ends in U+D83D to one that begins with U+DE00
// makes that pair in UTF-16 too.
std::string toWellFormed(std::string_view text);

// True when the text holds a WTF-8 surrogate that is not half of such a pair.
bool hasLoneSurrogate(std::string_view text);

// The longest beginning of `text` of at most `maxBytes` bytes that does not
// cut a character in two.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace quorvix::text
