#pragma once

// HTML character references, read as the HTML Standard's tokenizer reads text
// in its RCDATA state: references are decoded, markup is not recognised.

#include <string>
#include <string_view>

namespace quorvix::tools {

// Decodes every character reference in `text`: named references by longest
// match (the legacy names also without their ";", even before a letter or
// digit), decimal and hexadecimal references with or without ";" and with the
// standard's replacements (zero, surrogates and values above U+10FFFF give
// U+FFFD; 0x80 to 0x9F go through Windows-1252 where it defines a character).
// Anything that is no reference stays as written. As the tokenizer's input
// stream does, CR LF and a lone CR become LF and NUL becomes U+FFFD.
std::string decodeCharacterReferences(std::string_view text);

}  // namespace quorvix::tools
