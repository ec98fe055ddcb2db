#include "ui/suggestion_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/line_interpreter.h"
#include "ui/launcher_state.h"

namespace quorvix::ui {
namespace {

class SuggestionRuleTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{1700000000000};
  platform::SystemRandom random_;
  engine::CommandEngine engine_{{clock_, random_}};
};

std::vector<std::string> labels(const std::vector<engine::Suggestion>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.toolId + "|" + row.label);
  return out;
}

// The rows must offer what Enter does with the line: a line Enter runs as a
// chain offers the chain, a slash command for a tool offers that tool, and
// the alias commands, which Enter neither chains nor hands to a tool, get
// the engine's own rows however their argument reads.
TEST_F(SuggestionRuleTest, RowsOfferWhatEnterDoes) {
  enum class Offer { Nothing, Tool, Chain, EngineRows };
  struct Case {
    std::string line;
    Offer offer;
    std::string toolId = {};  // for Offer::Tool
  };
  const Case cases[] = {
      {"", Offer::Nothing},
      {" \n\t", Offer::Nothing},
      {"/alias x = a > b", Offer::EngineRows},
      {"/alias x = a | b", Offer::EngineRows},
      {"/alias jd = jwt", Offer::EngineRows},
      {"/aliases", Offer::EngineRows},
      {"/aliases a > b", Offer::EngineRows},
      {"jwt x > json", Offer::Chain},
      {"base64 hello | url", Offer::Chain},
      {"/b64 a > b", Offer::Tool, "base64"},
      {"/B64 x", Offer::Tool, "base64"},
      {"/now", Offer::Tool, "epoch"},
      {"/b64 a\n> b", Offer::Chain},  // an argument over two lines is no command
      {"/nosuch a | url", Offer::Chain},
      {"/nosuch", Offer::EngineRows},
      {"json", Offer::EngineRows},
      {"a >", Offer::EngineRows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto rows = suggestionsFor(engine_, c.line);
    const auto meaning = engine::interpretLine(engine_, c.line);
    switch (c.offer) {
      case Offer::Nothing:
        EXPECT_TRUE(rows.empty());
        break;
      case Offer::Tool: {
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].toolId, c.toolId);
        EXPECT_EQ(rows[0].label, "/" + c.toolId);  // the tool's id, not the word typed
        EXPECT_EQ(rows[0].score, 100);
        const auto* slash = std::get_if<engine::SlashTool>(&meaning);
        ASSERT_NE(slash, nullptr);
        EXPECT_EQ(slash->toolId, c.toolId);
        break;
      }
      case Offer::Chain:
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].toolId, kChainRowId);
        EXPECT_EQ(rows[0].label, "\u26D3 Run chain");
        EXPECT_EQ(rows[0].description, c.line);
        EXPECT_TRUE(std::holds_alternative<engine::ChainLine>(meaning));
        break;
      case Offer::EngineRows:
        EXPECT_EQ(labels(rows), labels(engine_.getSuggestions(c.line)));
        for (const auto& row : rows) EXPECT_NE(row.toolId, kChainRowId);
        EXPECT_FALSE(std::holds_alternative<engine::ChainLine>(meaning));
        EXPECT_FALSE(std::holds_alternative<engine::SlashTool>(meaning));
        break;
    }
  }
}

}  // namespace
}  // namespace quorvix::ui
