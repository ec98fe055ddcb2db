// The XML conversion, as the xmljson tool runs it and directly under a small
// output limit.

#include <cstddef>
#include <cstdint>

#include "engine/tool_registry.h"
#include "fuzz_input.h"
#include "platform/clock.h"
#include "support/no_random.h"
#include "tools/xml_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  static platform::FixedClock clock{1700000000000};
  static tools::NoRandom random;
  static const tools::Tool* const tool = engine::getTool("xmljson");
  const auto text = fuzz::asUtf8(fuzz::asText(data, size));
  (void)tool->execute(text, tools::ToolEnv{clock, random});
  (void)tools::xmlToJson(text, 4096);
  return 0;
}
