// The engine's line handling: runs, suggestions, slash commands and chains;
// what a line answers must be sound text.

#include <cstddef>
#include <cstdint>

#include "engine/chain.h"
#include "engine/command_engine.h"
#include "engine/slash_command.h"
#include "fuzz_input.h"
#include "platform/clock.h"
#include "support/no_random.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  static platform::FixedClock clock{1700000000000};
  static tools::NoRandom random;
  static const engine::CommandEngine commands{tools::ToolEnv{clock, random}};
  const auto line = fuzz::asUtf8(fuzz::asText(data, size));
  const auto result = commands.runLine(line);
  fuzz::requireSoundOutput(line, result.output.view(), "a line's output is sound text");
  (void)commands.getSuggestions(line);
  (void)engine::parseSlashCommand(line);
  if (!engine::isChain(line)) return 0;
  if (const auto chain = engine::runChain(commands, line)) {
    fuzz::requireSoundOutput(line, chain->finalResult.output.view(), "a chain's output is sound text");
  }
  return 0;
}
