// Every tool and the interpreter answer a value for any input: random bytes,
// very long texts and deep nesting. Nothing here checks what they answer,
// only that they answer, without crashing or hanging.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/command_engine.h"
#include "engine/slash_command.h"
#include "engine/tool_registry.h"
#include "text/utf8.h"

namespace quorvix::engine {
namespace {

class Robustness : public ::testing::Test {
 protected:
  platform::FixedClock clock_{1700000000000};
  platform::SystemRandom random_;
  CommandEngine engine_{{clock_, random_}};

  void runEverywhere(std::string_view input) {
    for (const Tool& tool : listTools()) {
      SCOPED_TRACE(tool.id);
      const auto result = tool.execute(input, engine_.env());
      EXPECT_EQ(result.success, result.error.empty());
      if (!result.success) {
        EXPECT_TRUE(result.output.empty());
      }
      if (tool.detect != nullptr) tool.detect(input);
      if (tool.explain != nullptr) tool.explain(input, engine_.env());
    }
    engine_.runLine(input);
    engine_.getSuggestions(input);
    parseSlashCommand(input);
  }
};

std::string randomText(std::mt19937& rng, std::size_t length) {
  // Bytes weighted towards the characters that steer the tools.
  static constexpr std::string_view kInteresting = "{}[]\":,%&#;/\\ \n\t-_=+.<>?abcxyzABC0123456789";
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    const auto pick = rng() % 4;
    bytes += pick == 0 ? static_cast<char>(rng() & 0xFF) : kInteresting[rng() % kInteresting.size()];
  }
  return text::repairUtf8(std::move(bytes));
}

TEST_F(Robustness, RandomTexts) {
  std::mt19937 rng(20261216);
  for (int i = 0; i < 2000; ++i) runEverywhere(randomText(rng, rng() % 200));
}

TEST_F(Robustness, DeepNesting) {
  for (const std::string_view open : {"[", "{\"a\":", "{", "[{\"k\":["}) {
    std::string text;
    for (int i = 0; i < 1000000; ++i) text += open;
    runEverywhere(text);
  }
}

TEST_F(Robustness, HundredMegabyteTexts) {
  const std::string words = [] {
    std::string text;
    while (text.size() < (100u << 20)) text += "hello world & <tag> %41 caf\u00e9 ";
    return text;
  }();
  runEverywhere(words);
  const std::string base64(100u << 20, 'A');
  runEverywhere(base64);
}

TEST_F(Robustness, LoneSurrogatesAndNulBytes) {
  const std::string texts[] = {
      std::string("a\0b", 3),
      "\xed\xa0\x80",  // a lone high surrogate kept as WTF-8
      "\xed\xb0\x80 %41",
      "[\"\\ud800\"]",
  };
  for (const auto& text : texts) runEverywhere(text);
}

}  // namespace
}  // namespace quorvix::engine
