/*
 * Tests how a line is cut into chain steps at ">" and "|", and how those steps then run. The
 * splitting functions work on text alone, and can be given spans of data in which separators do
 * not count. runChain takes its first step from a tool id or by detection, and wants bare tool ids
 * after that. The copy text of one step becomes the input of the next, and the first failure ends
 * the run, leaving the steps done so far in the result.
 */
#include "engine/chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::engine {
namespace {

// {"alg":"HS256"} . {"sub":"1"} . signature
constexpr std::string_view kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln";

class ChainTest : public ::testing::Test {
 protected:
  platform::FixedClock clock_{1700000000000};
  platform::SystemRandom random_;
  // Stays below the clock and the random source it is built from, since members are initialized in
  // declaration order.
  CommandEngine engine_{{clock_, random_}};

  // For lines that runChain accepts as chains, even badly formed ones. If it returns nothing, the
  // test is marked as failed and an empty run is handed back, so callers that index steps check
  // their number first.
  ChainRun run(std::string_view line) {
    auto chain = runChain(engine_, line);
    EXPECT_TRUE(chain.has_value());
    return chain ? std::move(*chain) : ChainRun{};
  }

  static std::vector<std::string> stepTools(const ChainRun& chain) {
    std::vector<std::string> ids;
    for (const ChainStep& step : chain.steps) ids.push_back(step.toolId);
    return ids;
  }
};

TEST_F(ChainTest, TellsChainsByTwoNonEmptyPieces) {
  struct Case {
    std::string line;
    bool chain;
  };
  // Empty pieces do not count: " > | > " has three separators and not one step, and "a >" has just
  // one. Without data spans the contents are not understood, so markup and a ">" inside a JSON
  // string count as chains too.
  const Case cases[] = {
      {"jwt > json", true},
      {"base64 hello | url", true},
      {"a>b", true},
      {"a >> b", true},
      {"a\n>\nb", true},
      {"x ||| y", true},
      {"<a><b>x</b></a>", true},
      {"{\"k\": \"a > b\"}", true},
      {">", false},
      {"a >", false},
      {"> a", false},
      {" > | > ", false},
      {"plain text", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(isChain(c.line), c.chain);
  }
}

TEST_F(ChainTest, StepsAreTrimmedPiecesBetweenSeparators) {
  struct Case {
    std::string line;
    std::vector<std::string_view> steps;
    // Start and length of the parts of the line in which separators are ordinary text.
    std::vector<LineSpan> data = {};
  };
  // Runs of separators collapse and the space around a step is trimmed, including a no-break
  // space. In "x>y > x>y" the spans {0, 3} and {6, 3} cover the outer signs, so the line is cut
  // only at the middle one. In "> | b" the span {0, 3} covers both separators, which leaves a
  // single step.
  const Case cases[] = {
      {"jwt  x > json", {"jwt  x", "json"}},
      {" a\u00a0>\n>\tb | c ", {"a", "b", "c"}},
      {"x ||| y", {"x", "y"}},
      {"> >", {}},
      // Separators inside data stay in their step.
      {"json <a>b</a> | url", {"json <a>b</a>", "url"}, {{5, 8}}},
      {"json {\"k\":\"a>b\"}", {"json {\"k\":\"a>b\"}"}, {{5, 13}}},
      {"x>y > x>y", {"x>y", "x>y"}, {{0, 3}, {6, 3}}},
      {"> | | b", {"> |", "b"}, {{0, 3}}},
      {"> | b", {"> | b"}, {{0, 3}}},
      {"a | ", {"a |"}, {{0, 4}}},  // data that ends the line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(splitChain(c.line, c.data), c.steps);
    // Ties the two functions together: a line is a chain exactly when it splits into two or more
    // steps.
    EXPECT_EQ(isChain(c.line, c.data), c.steps.size() >= 2);
  }
}

// As far as a run goes: the first later piece that is no tool id ends it.
TEST_F(ChainTest, StepsToTheStopEndAtTheFirstLaterPieceThatIsNoTool) {
  struct Case {
    std::string line;
    std::vector<std::string_view> steps;
  };
  // The first piece is not checked against the tools, so "b64 x" passes. The piece that stops the
  // run is still included: "nope" is listed and "json" after it is not. Tool ids match whatever
  // their case, but the steps keep the spelling of the line.
  const Case cases[] = {
      {"jwt x > json | BASE64 > url", {"jwt x", "json", "BASE64", "url"}},
      {"<a><b>x</b></a>", {"<a", "<b"}},
      {"b64 x > url > nope > json", {"b64 x", "url", "nope"}},
      {"x", {"x"}},
      {"> >", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(chainStepsToStop(c.line).steps, c.steps);
  }
}

TEST_F(ChainTest, FailuresBeforeAToolRunsAnswerNoSteps) {
  const std::string longStep = "hello world, this text is long enough to be cut short";
  struct Case {
    std::string line;
    std::string error;
  };
  // The quoted text is cut to 40 characters before the dots, so the long step ends after "enough
  // to". The token line shows four dots because its fortieth character is a dot itself. Dots also
  // follow the shorter "hello world", but not the single word "zzz".
  const Case cases[] = {
      {"json >", "Chain needs at least 2 steps (e.g., jwt > json)"},
      {"jwt > json", "First chain step needs input: jwt <data>"},
      {"JWT > json", "First chain step needs input: JWT <data>"},
      {"zzz > json", "Can't detect tool for: zzz"},
      {"hello world > json", "Can't detect tool for: hello world..."},
      {longStep + " > json", "Can't detect tool for: hello world, this text is long enough to..."},
      // The first step takes tool ids, never aliases.
      {"jd " + std::string(kToken) + " > json",
       "Can't detect tool for: jd eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0...."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ChainRun chain = run(c.line);
    EXPECT_TRUE(chain.steps.empty());
    EXPECT_FALSE(chain.finalResult.success);
    EXPECT_EQ(chain.finalResult.output, "");
    EXPECT_EQ(chain.finalResult.error, c.error);
  }
}

TEST_F(ChainTest, EachStepRunsOnTheCopyTextOfTheOneBefore) {
  const ChainRun chain = run("base64 hello | url");
  ASSERT_EQ(stepTools(chain), (std::vector<std::string>{"base64", "url"}));
  // The input excludes the tool id, which was taken off the front of the step.
  EXPECT_EQ(chain.steps[0].input, "hello");
  EXPECT_EQ(chain.steps[0].result.output, "aGVsbG8=");
  EXPECT_EQ(chain.steps[1].input, "aGVsbG8=");
  EXPECT_TRUE(chain.finalResult.success);
  // The "=" that ends the Base64 text is what the url step has to escape, so %3D proves that it
  // worked on the earlier result and not on "hello".
  EXPECT_EQ(chain.finalResult.output, "aGVsbG8%3D");
}

TEST_F(ChainTest, DetectedTokenIntoJsonAndLaterStepNames) {
  const std::string token(kToken);
  struct Case {
    std::string line;
    std::vector<std::string> tools;
    bool success;
    std::string error;
  };
  // A later step must be a tool id and nothing more, so "json 2" is refused as a whole instead of
  // running json with an argument. The jwt step has run by then and stays in the list, although
  // the chain as a whole fails.
  const Case cases[] = {
      {token + " > json", {"jwt", "json"}, true, ""},
      {token + " > JSON", {"jwt", "json"}, true, ""},
      {"jwt " + token + "\n|\njson", {"jwt", "json"}, true, ""},
      {token + " > jf", {"jwt"}, false, "Unknown tool in chain: jf"},
      {token + " > json 2", {"jwt"}, false, "Unknown tool in chain: json 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ChainRun chain = run(c.line);
    EXPECT_EQ(stepTools(chain), c.tools);
    EXPECT_EQ(chain.finalResult.success, c.success);
    EXPECT_EQ(chain.finalResult.error, c.error);
    // The lines below read the first step, so the test has to stop here if there is none.
    ASSERT_FALSE(chain.steps.empty());
    EXPECT_EQ(chain.steps[0].input.view(), token);
    if (c.success) {
      EXPECT_EQ(chain.steps[1].input, chain.steps[0].result.copyText());
      // The output holds the token's payload alone, so the copy text of the jwt step is that part
      // and not the whole decoded report.
      EXPECT_EQ(chain.finalResult.output, "{\n  \"sub\": \"1\"\n}");
    }
  }
}

TEST_F(ChainTest, FailingToolStopsTheChainWithItsOwnResult) {
  // The middle part is that of kToken with one character added, which makes the jwt step fail.
  // That step is still recorded, while json and base64 do not run.
  const ChainRun chain = run("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0x.c2ln > json > base64");
  ASSERT_EQ(stepTools(chain), (std::vector<std::string>{"jwt"}));
  EXPECT_FALSE(chain.steps[0].result.success);
  EXPECT_EQ(chain.finalResult.error, chain.steps[0].result.error);
}

TEST_F(ChainTest, PendingHashIsCompletedBeforeItIsHandedOn) {
  constexpr std::string_view kSha256Abc =
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const ChainRun chain = run("hash abc > base64");
  ASSERT_EQ(stepTools(chain), (std::vector<std::string>{"hash", "base64"}));
  const tools::ToolResult& hashed = chain.steps[0].result;
  // No meta is left on the finished hash step, so nothing in it still marks the digest as pending.
  EXPECT_TRUE(hashed.meta.empty());
  EXPECT_NE(hashed.output.view().find(kSha256Abc), std::string_view::npos);
  // The output merely contains the SHA-256 digest, but the copy text is exactly that digest, so
  // base64 encodes those 64 characters and no others.
  EXPECT_EQ(chain.steps[1].input, kSha256Abc);
  EXPECT_EQ(
      chain.finalResult.output,
      "YmE3ODE2YmY4ZjAxY2ZlYTQxNDE0MGRlNWRhZTIyMjNiMDAzNjFhMzk2MTc3YTljYjQxMGZmNjFmMjAwMTVhZA==");
}

TEST_F(ChainTest, MarkupIsCutAtEveryAngleBracket) {
  // Without data spans the line splits at its angle brackets and the first piece is "<a". That is
  // enough to be detected as xmljson but not to convert, so the chain ends there and "<b" is not
  // reached.
  const ChainRun chain = run("<a><b>x</b></a>");
  ASSERT_EQ(stepTools(chain), (std::vector<std::string>{"xmljson"}));
  EXPECT_EQ(chain.steps[0].input, "<a");
  EXPECT_FALSE(chain.finalResult.success);
}

}  // namespace
}  // namespace quorvix::engine
