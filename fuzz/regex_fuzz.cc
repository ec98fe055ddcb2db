// The regular-expression front end: "pattern NUL flags NUL subject". One
// search per input, picked by the subject's length: a single search may
// take up to the matcher's own limit of about a second, so two in a row
// would pass the fuzzer's timeout on their own. The replacement template is
// the flags' text.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "regex/regex.h"
#include "regex/replacement.h"
#include "text/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  const auto text = fuzz::asUtf8(fuzz::asText(data, size));
  const auto parts = fuzz::splitInput(text, '\0', 3);
  if (parts.size() < 3) return 0;
  const auto regex = regex::Regex::compile(parts[0], parts[1]);
  if (!regex) return 0;
  const auto subject = text::toUtf16(parts[2]);
  switch (subject.size() % 3) {
    case 0:
      (void)regex->exec(subject, 0);
      break;
    case 1:
      (void)regex::matchAll(*regex, subject);
      break;
    default:
      (void)regex::replace(*regex, subject, text::toUtf16(parts[1]));
  }
  return 0;
}
