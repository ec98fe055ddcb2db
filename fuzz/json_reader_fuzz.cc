// The strict JSON reader, and the three writers on what it accepts.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  const auto text = fuzz::asUtf8(fuzz::asText(data, size));
  const auto value = json::readJson(text);
  if (!value) return 0;
  (void)json::writePretty(*value);
  (void)json::writeCompact(*value);
  (void)json::writeSortedPretty(*value);
  return 0;
}
