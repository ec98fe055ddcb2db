#pragma once

// Base64 as the encoders and the JWT tools use it: RFC 4648 output and the
// forgiving decode of the WHATWG Infra Standard, which also takes the
// URL-safe alphabet. Both work on bytes held in a std::string.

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

}  // namespace quorvix::tools
