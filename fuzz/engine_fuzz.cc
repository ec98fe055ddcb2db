// The engine's line handling: runs, suggestions, and the interpreter of a
// whole line with the slash commands and chains it finds; what a line
// answers must be sound text.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "engine/chain.h"
#include "engine/command_engine.h"
#include "engine/line_interpreter.h"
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
  const auto meaning = engine::interpretLine(commands, line);
  if (const auto* slash = std::get_if<engine::SlashTool>(&meaning)) {
    const auto run = commands.runTool(slash->toolId, slash->input);
    fuzz::requireSoundOutput(line, run.output.view(), "a slash command's output is sound text");
  }
  if (const auto* steps = std::get_if<engine::ChainLine>(&meaning)) {
    if (const auto chain = engine::runChainSteps(commands, steps->steps)) {
      fuzz::requireSoundOutput(line, chain->finalResult.output.view(),
                               "a chain's output is sound text");
    }
  }
  return 0;
}
