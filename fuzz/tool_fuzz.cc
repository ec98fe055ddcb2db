// Every tool's execute, detect and explain, through the registry: the first
// byte picks the tool, the rest is its input.

#include <cstddef>
#include <cstdint>

#include "engine/tool_registry.h"
#include "fuzz_input.h"
#include "support/no_random.h"
#include "tools/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  if (size == 0) return 0;
  static tools::FixedClock clock{1700000000000};
  static tools::NoRandom random;
  const tools::ToolEnv env{clock, random};
  const auto all = engine::listTools();
  const auto& tool = all[data[0] % all.size()];
  const auto input = fuzz::asUtf8(fuzz::asText(data + 1, size - 1));
  (void)tool.execute(input, env);
  if (tool.detect != nullptr) (void)tool.detect(input);
  if (tool.explain != nullptr) (void)tool.explain(input, env);
  return 0;
}
