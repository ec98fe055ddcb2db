// The strict JSON reader, the three writers on what it accepts, and the fast
// reformatter against them: the reformatter answers byte for byte what the
// tree gives, and a pretty text reads back to itself.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "json/json_reader.h"
#include "json/json_reformat.h"
#include "json/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  const auto text = fuzz::asUtf8(fuzz::asText(data, size));
  const auto value = json::readJson(text);
  const auto fast = json::reformatJson(text);
  fuzz::require(fast.has_value() == value.has_value(), "the reformatter accepts what the reader does");
  if (!value) {
    fuzz::require(fast.error() == value.error(), "the reformatter fails as the reader does");
    return 0;
  }
  const std::string pretty = json::writePretty(*value);
  fuzz::require(fast->pretty == pretty, "the reformatter writes what the tree writes", fast->pretty);
  fuzz::requireSoundOutput(text, pretty, "pretty JSON is sound text");
  const auto again = json::readJson(pretty);
  fuzz::require(again && json::writePretty(*again) == pretty, "pretty JSON reads back to itself");
  fuzz::requireSoundOutput(text, json::writeCompact(*value), "compact JSON is sound text");
  fuzz::requireSoundOutput(text, json::writeSortedPretty(*value), "sorted JSON is sound text");
  return 0;
}
