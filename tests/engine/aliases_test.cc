/*
 * Checks the built-in aliases, how stored ones are laid over them, and what the engine does with
 * the resulting map. Some built-ins are also known to shortAliasTarget, so those work without a
 * map; the rest resolve only after setAliasMap has received the output of buildAliasMap. The last
 * test runs the same lines before and after that call to show the difference.
 */
#include "engine/aliases.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/command_engine.h"
#include "engine/tool_registry.h"

namespace quorvix::engine {
namespace {

TEST(Aliases, BuiltinAliasesAreTheShortOnesAndFourMoreAllNamingTools) {
  const auto builtins = builtinAliases();
  ASSERT_EQ(builtins.size(), 19u);
  int shortCount = 0;
  for (const auto& [name, toolId] : builtins) {
    SCOPED_TRACE(std::string(name));
    // An alias that named no registered tool would otherwise show up only when somebody typed it.
    EXPECT_NE(getTool(toolId), nullptr);
    if (shortAliasTarget(name)) {
      // The short names are held in two places, so both must lead to the same tool.
      EXPECT_EQ(*shortAliasTarget(name), toolId);
      ++shortCount;
    }
  }
  // 15 short names and the four below make up the 19 above, so a new alias has to be counted in
  // one group or the other.
  EXPECT_EQ(shortCount, 15);
  for (const std::string_view onlyInMap : {"qx", "t", "j", "u"}) {
    EXPECT_FALSE(shortAliasTarget(onlyInMap)) << onlyInMap;
  }
}

TEST(Aliases, StoredAliasesOverrideBuiltinsAndLaterOnesEarlierOnes) {
  // "jd" replaces a built-in, "mine" appears twice so that the later one wins, and "MyJ" keeps its
  // capitals as a name of its own.
  const std::vector<Alias> stored = {
      {"1", "jd", "json"},
      {"2", "mine", "url"},
      {"3", "mine", "base64"},
      {"4", "MyJ", "json"},
  };
  const AliasMap map = buildAliasMap(stored);
  struct Case {
    std::string name;
    std::string command;
  };
  const Case cases[] = {
      {"jd", "json"}, {"mine", "base64"}, {"MyJ", "json"}, {"qx", "epoch"},
      {"t", "epoch"}, {"j", "json"},      {"u", "url"},    {"b64", "base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the test for a missing name, since the next line dereferences the iterator.
    ASSERT_TRUE(map.contains(c.name));
    EXPECT_EQ(map.find(c.name)->second, c.command);
  }
  // Four stored aliases add two names: "jd" was there already and the two "mine" count once.
  EXPECT_EQ(map.size(), 19u + 2u);
  EXPECT_EQ(buildAliasMap({}).size(), 19u);
}

TEST(Aliases, BuiltinAliasesResolveOnceTheMapIsLoaded) {
  const platform::FixedClock clock(1700000000000);
  platform::SystemRandom random;
  CommandEngine engine({clock, random});
  struct Case {
    std::string line;
    std::string before;  // tool id, or the error of runLine
    std::string after;
  };
  // "jd" gives jwt in both columns because it is a short alias. A lone "j" has no input, so it
  // gets suggestions even when the map knows it.
  const Case cases[] = {
      {"qx 1700000000", "Unknown command. Type a tool name or paste content.", "epoch"},
      {"t 1700000000", "Unknown command. Type a tool name or paste content.", "epoch"},
      {"j [1,2]", "Unknown command. Type a tool name or paste content.", "json"},
      {"u a b", "Unknown command. Type a tool name or paste content.", "url"},
      {"j", "Did you mean: JWT Decoder, JSON Formatter, JSON Diff?",
       "Did you mean: JWT Decoder, JSON Formatter, JSON Diff?"},
      {"jd", "jwt", "jwt"},
  };
  const auto outcome = [&](const std::string& line) {
    const LineRun run = engine.run(line);
    return run.tool != nullptr ? std::string(run.tool->id) : run.result.error;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared for each line, because the previous round left the full map in place.
    engine.setAliasMap({});
    EXPECT_EQ(outcome(c.line), c.before);
    engine.setAliasMap(buildAliasMap({}));
    EXPECT_EQ(outcome(c.line), c.after);
  }
  // Relies on the map left by the last round of the loop. The alias gives the single row for "j".
  const auto rows = engine.getSuggestions("j");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].label, "j → JSON Formatter");
  EXPECT_EQ(rows[0].score, 95);
}

}  // namespace
}  // namespace quorvix::engine
