#include "text/lower_case.h"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>

#include "text/utf16.h"

namespace quorvix::text {

namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// ICU with the root locale is the mapping JavaScript engines use for
// String.prototype.toLowerCase: context-sensitive final sigma, U+0130 to
// "i" + U+0307, and unpaired surrogates left as they are.
std::u16string lowerUtf16(const std::u16string& text) {
  std::u16string out(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                                static_cast<int32_t>(text.size()), "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = u_strToLower(out.data(), static_cast<int32_t>(out.size()), text.data(),
                          static_cast<int32_t>(text.size()), "", &status);
  }
  if (U_FAILURE(status)) return text;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::string toLowerCase(std::string_view text) {
  if (isAscii(text)) return lowerAscii(text);
  return fromUtf16(lowerUtf16(toUtf16(text)));
}

}  // namespace quorvix::text
