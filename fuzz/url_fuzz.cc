// The URL parser: the whole input alone, and, when it holds a line break,
// the part after it against the part before as the base.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  const auto text = fuzz::asUtf8(fuzz::asText(data, size));
  if (const auto url = url::parseUrl(text)) {
    (void)url->href();
    (void)url->origin();
  }
  const auto parts = fuzz::splitInput(text, '\n', 2);
  if (parts.size() < 2) return 0;
  const auto base = url::parseUrl(parts[0]);
  if (!base) return 0;
  if (const auto url = url::parseUrl(parts[1], &*base)) (void)url->href();
  return 0;
}
