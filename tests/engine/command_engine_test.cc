#include "engine/command_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::engine {
namespace {

class CommandEngineTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{1700000000000};
  platform::SystemRandom random_;
  CommandEngine engine_{{clock_, random_}};

  std::string parsed(std::string_view line) const {
    const auto command = engine_.parseCommand(line);
    if (!command) return "(none)";
    return command->toolId + "|" + command->input;
  }
};

TEST_F(CommandEngineTest, ParsesDetectionFirstThenWordThenWholeLine) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"", "(none)"},
      {"  \n ", "(none)"},
      {"JSON [1,2]", "json|[1,2]"},
      {"JSON", "json|"},
      {"  json  ", "json|"},
      {"b64 hello", "base64|hello"},
      {"B64  two  spaces", "base64| two  spaces"},
      {"jd", "jwt|"},
      {"urlparse a%20b", "url|urlparse a%20b"},
      {"json\t[1,2]", "(none)"},
      {"json [1,\n2]", "json|[1,\n2]"},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln",
       "jwt|eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"},
      {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln",
       "jwt|eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"},
      {"qx 1700000000", "(none)"},
      {"html-escape <b>", "html-escape|<b>"},
      {"hello world", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parsed(c.line), c.expected);
  }
}

TEST_F(CommandEngineTest, StoredAliasesOverrideShortAliasesOnlyBeforeInput) {
  engine_.setAliasMap({{"jd", "json"}, {"j", "json"}, {"epoch", "foo"}, {"ue", ""}});
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"jd [1,2]", "json|[1,2]"},
      {"jd", "jwt|"},  // the whole-line step knows only the short aliases
      {"j [1,2]", "json|[1,2]"},
      {"j", "(none)"},
      {"epoch now", "(none)"},  // an alias naming no tool is not passed over
      {"epoch", "epoch|"},
      {"ue a b", "url|a b"},  // an empty stored command falls back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parsed(c.line), c.expected);
  }
  EXPECT_EQ(engine_.runLine("epoch now").error,
            "Unknown command. Type a tool name or paste content.");
  EXPECT_EQ(engine_.runLine("j").error, "Did you mean: JWT Decoder, JSON Formatter, JSON Diff?");
}

TEST_F(CommandEngineTest, RunLineAnswersWhyNothingRan) {
  struct Case {
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"", "Did you mean: JWT Decoder, Base64 Encode/Decode, JSON Formatter?"},
      {" ", "Did you mean: JWT Decoder, Base64 Encode/Decode, JSON Formatter?"},
      {"  ", "Unknown command. Type a tool name or paste content."},
      {"json\t[1,2]", "Unknown command. Type a tool name or paste content."},
      {"qx 1700000000", "Unknown command. Type a tool name or paste content."},
      {"sha", "Did you mean: Hash Generator?"},
      {"jwt", "Invalid JWT: expected 3 parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = engine_.runLine(c.line);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.output.empty());
    EXPECT_EQ(result.error, c.error);
    EXPECT_TRUE(result.meta.empty());
    EXPECT_FALSE(result.copyValue.has_value());
  }
}

TEST_F(CommandEngineTest, RunReportsTheToolThatAnswered) {
  const auto run = engine_.run("b64 hello");
  ASSERT_NE(run.tool, nullptr);
  EXPECT_EQ(run.tool->id, "base64");
  EXPECT_EQ(run.result.output, "aGVsbG8=");
  EXPECT_EQ(engine_.run("nothing here").tool, nullptr);
  EXPECT_EQ(engine_.runTool("nope", "x").error, "Tool not found: nope");
}

// Pieces joined, to compare with an output held whole.
class JoinedPieces final : public tools::OutputSink {
 public:
  void write(std::string_view piece) override { text += piece; }
  std::string text;
};

// Given somewhere to write, a tool that writes in pieces writes there and
// says so; any other answers whole, and so does every tool without a sink.
TEST_F(CommandEngineTest, RunWritesOnlyForToolsThatWriteInPieces) {
  struct Case {
    std::string line;
    bool withSink;
    bool written;
    std::string output;
  };
  const Case cases[] = {
      {"b64 hello", true, true, "aGVsbG8="},
      {"b64 hello", false, false, "aGVsbG8="},
      {"url a b", true, false, "a%20b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    JoinedPieces pieces;
    const LineRun run = engine_.run(c.line, c.withSink ? &pieces : nullptr);
    ASSERT_TRUE(run.result.success);
    EXPECT_EQ(run.written, c.written);
    EXPECT_EQ(c.written ? pieces.text : std::string(run.result.output.view()), c.output);
    EXPECT_EQ(c.written ? run.result.output.view() : pieces.text, "");
  }
  JoinedPieces pieces;
  const LineRun byId = engine_.runTool("base64", "hello", &pieces);
  EXPECT_TRUE(byId.written);
  EXPECT_EQ(pieces.text, "aGVsbG8=");
  const LineRun unknown = engine_.runTool("nope", "x", &pieces);
  EXPECT_FALSE(unknown.written);
  EXPECT_EQ(unknown.result.error, "Tool not found: nope");
}

struct Row {
  std::string toolId;
  std::string label;
  int score;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rows(const std::vector<Suggestion>& suggestions) {
  std::vector<Row> out;
  for (const auto& s : suggestions) out.push_back({s.toolId, s.label, s.score});
  return out;
}

TEST_F(CommandEngineTest, SuggestionsOfferDetectionAliasOrSearchRows) {
  engine_.setAliasMap({{"j", "json"}});
  struct Case {
    std::string line;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"1700000000", {{"epoch", "Epoch Converter", 100}}},
      {"jd", {{"jwt", "jd → JWT Decoder", 95}}},
      {"JD eyJ", {{"jwt", "jd → JWT Decoder", 95}}},
      {"j", {{"json", "j → JSON Formatter", 95}}},
      {"json",
       {{"json", "JSON Formatter", 90},
        {"jsondiff", "JSON Diff", 80},
        {"yamljson", "YAML ↔ JSON", 70},
        {"csvjson", "CSV ↔ JSON", 60},
        {"xmljson", "XML → JSON", 50}}},
      {"json ", {{"json", "JSON Formatter", 90}, {"jsondiff", "JSON Diff", 80}}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(rows(engine_.getSuggestions(c.line)), c.expected);
  }
  const auto detected = engine_.getSuggestions("1700000000");
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_EQ(detected[0].description,
            "Auto-detected — Convert timestamps ↔ dates, auto-detect format");
  EXPECT_EQ(engine_.getSuggestions("j").at(0).description, "Format, validate, and minify JSON");
}

TEST_F(CommandEngineTest, SuggestionsStopAtSixRows) {
  const auto suggestions = engine_.getSuggestions("e");
  ASSERT_EQ(suggestions.size(), kMaxSuggestions);
  EXPECT_EQ(suggestions.front().score, 90);
  EXPECT_EQ(suggestions.back().score, 40);
}

TEST_F(CommandEngineTest, AliasWordAfterUserDefinedAlias) {
  engine_.setAliasMap({{"jd", "json"}});
  EXPECT_EQ(rows(engine_.getSuggestions("jd")),
            (std::vector<Row>{{"json", "jd → JSON Formatter", 95}}));
}

// A pasted text of many megabytes goes through parse and suggestions without
// lower-casing or searching all of it.
TEST_F(CommandEngineTest, HugeLinesAnswerQuickly) {
  const std::string huge(20 << 20, '.');
  EXPECT_TRUE(engine_.getSuggestions(huge).size() <= kMaxSuggestions);
  EXPECT_EQ(engine_.runLine(huge).error, "Unknown command. Type a tool name or paste content.");
  EXPECT_EQ(engine_.runLine("json " + huge).error.substr(0, 14), "Invalid JSON: ");
}

}  // namespace
}  // namespace quorvix::engine
