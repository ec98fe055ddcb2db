#include "engine/line_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/random_source.h"

namespace quorvix::engine {
namespace {

// The meaning as one comparable text: its kind and what it carries.
std::string describe(const LineMeaning& meaning) {
  if (const auto* alias = std::get_if<DefineAlias>(&meaning)) {
    if (!alias->definition) return "alias (usage)";
    return "alias " + alias->definition->name + "=" + alias->definition->command;
  }
  if (std::holds_alternative<ListAliases>(meaning)) return "aliases";
  if (const auto* slash = std::get_if<SlashTool>(&meaning)) {
    return "tool " + slash->toolId + (slash->argumentTyped ? " typed:" : " default:") +
           slash->input;
  }
  if (const auto* chain = std::get_if<ChainLine>(&meaning)) {
    std::string text = "chain";
    for (const auto step : chain->steps) text += " [" + std::string(step) + "]";
    return text;
  }
  return "plain";
}

TEST(LineInterpreter, SlashCommandsComeBeforeChainsAndChainsBeforePlainLines) {
  platform::FixedClock clock{1700000000000};
  platform::SystemRandom random;
  const CommandEngine engine{{clock, random}};
  struct Case {
    std::string line;
    std::string meaning;
    std::vector<LineSpan> data = {};
  };
  const Case cases[] = {
      {"/alias jd = jwt", "alias jd=jwt"},
      {"/alias jd = a > b", "alias jd=a > b"},
      {"/alias nothing", "alias (usage)"},
      {"/aliases", "aliases"},
      {"/ALIASES extra", "aliases"},
      {"/epoch", "tool epoch default:now"},
      {"/now", "tool epoch default:now"},
      {"/uuid", "tool uuid default:1"},
      {"/uuid 3", "tool uuid typed:3"},
      {"/b64", "tool base64 default:"},
      {"/b64 a > b", "tool base64 typed:a > b"},
      {"/b64 a\n> b", "chain [/b64 a] [b]"},  // an argument over two lines is no command
      {"/nosuch a | url", "chain [/nosuch a] [url]"},
      {"/nosuch", "plain"},
      {"jwt > json", "chain [jwt] [json]"},
      {"b64 hello", "plain"},
      {"a >", "plain"},
      {"", "plain"},
      {"json <a/> | url", "chain [json <a/>] [url]", {{5, 4}}},
      {"json <a>b</a>", "plain", {{5, 8}}},
      // Pieces that could not run as a chain (a later one is no tool id) in
      // a line the engine reads as one tool's input: detected content, or a
      // tool's name or alias before the text.
      {"<?xml version=\"1.0\"?>\n<a><b>x</b></a>", "plain"},
      {"<p>a | b</p>", "plain"},
      {"{\"a\": \"x > y\"}", "plain"},
      {"/cat|dog/g a dog", "plain"},
      {"diff a ||| b", "plain"},
      {"sql select a from t where b > 2", "plain"},
      {"b64 a|b", "plain"},
      {"curl https://x.io/a | json", "chain [curl https://x.io/a] [json]"},
      {"diff a ||| b | url", "plain"},
      {"hello > world", "chain [hello] [world]"},
      {"json > x", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(describe(interpretLine(engine, c.line, c.data)), c.meaning);
  }
}

}  // namespace
}  // namespace quorvix::engine
