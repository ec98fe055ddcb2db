#include "engine/tool_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/lower_case.h"

namespace quorvix::engine {
namespace {

std::vector<std::string> ids(const std::vector<const Tool*>& tools) {
  std::vector<std::string> out;
  for (const Tool* tool : tools) out.emplace_back(tool->id);
  return out;
}

std::string detectedId(std::string_view text) {
  const Tool* tool = detectTool(text);
  return tool != nullptr ? std::string(tool->id) : std::string("(none)");
}

TEST(ToolRegistry, HoldsTheTwentyThreeToolsInOrder) {
  const std::vector<std::string> expected = {
      "jwt",  "base64",   "json",     "epoch",  "url",      "regex",       "hash",    "yamljson",
      "curl-fetch", "curl-axios", "uuid", "html-escape", "sql", "cron", "diff", "color",
      "jsondiff", "jwtgen", "timezone", "csvjson", "xmljson", "markdown", "urlparse"};
  std::vector<std::string> actual;
  int detectors = 0;
  int explainers = 0;
  for (const Tool& tool : listTools()) {
    actual.emplace_back(tool.id);
    detectors += tool.detect != nullptr;
    explainers += tool.explain != nullptr;
    EXPECT_NE(tool.execute, nullptr) << tool.id;
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(detectors, 12);
  EXPECT_EQ(explainers, 5);
}

TEST(ToolRegistry, GetToolIsExactAndCaseSensitive) {
  ASSERT_NE(getTool("json"), nullptr);
  EXPECT_EQ(getTool("json")->name, "JSON Formatter");
  EXPECT_EQ(getTool("JSON"), nullptr);
  EXPECT_EQ(getTool(""), nullptr);
  EXPECT_EQ(getTool("json "), nullptr);
}

TEST(ToolRegistry, SearchRanksByScoreThenRegistryOrder) {
  struct Case {
    std::string term;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (const Tool& tool : listTools()) out.emplace_back(tool.id);
    return out;
  }();
  const Case cases[] = {
      {"json", {"json", "jsondiff", "yamljson", "csvjson", "xmljson"}},
      {"JSON", {"json", "jsondiff", "yamljson", "csvjson", "xmljson"}},
      {"j", {"jwt", "json", "jsondiff", "jwtgen", "yamljson", "csvjson", "xmljson", "cron"}},
      {"url", {"url", "urlparse", "curl-fetch", "curl-axios"}},
      {"sha", {"hash"}},
      {"enc", {"base64", "url", "diff", "jsondiff"}},
      {"", all},
      {" ", all},
      {"  ", {}},
      {"zzz", {}},
      {"→", {"curl-fetch", "curl-axios", "xmljson"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(ids(searchTools(c.term)), c.expected);
  }
}

// Search skips terms longer than anything it could match; that shortcut is
// only sound while every searched text stays within its bound.
TEST(ToolRegistry, SearchedTextsAreShortEnoughForTheLengthShortcut) {
  for (const Tool& tool : listTools()) {
    EXPECT_LE(text::toLowerCase(tool.name).size(), 64u) << tool.id;
    EXPECT_LE(text::toLowerCase(tool.description).size(), 64u) << tool.id;
  }
  EXPECT_TRUE(searchTools(std::string(1000, 'j')).empty());
}

TEST(ToolRegistry, DetectionFollowsRegistryOrder) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl", "jwt"},
      {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.", "(none)"},  // empty signature
      {"550e8400-e29b-41d4-a716-446655440000", "base64"},
      {"internationalization", "base64"},
      {"12345678901234567890", "base64"},
      {"{\"a\":1}", "json"},
      {"[1,2]", "json"},
      {"{not json}", "json"},
      {"[1,2}", "(none)"},
      {"1700000000", "epoch"},
      {"1700000000000", "epoch"},
      {"2023-11-14T22:13:20Z", "epoch"},
      {"a%20b", "url"},
      {"https://example.com/a%20b", "url"},
      {"curl https://example.com/?q=a%20b", "url"},
      {"/ab+c/gi hello", "regex"},
      {"/ab+c/\ntext", "regex"},
      {"/a/b", "(none)"},
      {"curl https://example.com", "curl-fetch"},
      {"550E8400-E29B-41D4-A716-44665544000", "(none)"},  // 35 characters
      {"*/5 * * * *", "cron"},
      {"0 0 1 1 *\n", "cron"},
      {"* * * *", "(none)"},
      {"* * * * * *", "(none)"},
      {"#FF5733", "color"},
      {"#ff573", "(none)"},
      {"<?xml version=\"1.0\"?><a/>", "xmljson"},
      {"<user id=\"7\"/>", "xmljson"},
      {"< a>", "(none)"},
      {"https://example.com/path", "urlparse"},
      {"http://localhost:3000", "(none)"},
      {"https://example\n.com", "(none)"},
      {"hello world", "(none)"},
      {"", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(detectedId(c.text), c.expected);
    // Surrounding blanks and line breaks never change the outcome.
    EXPECT_EQ(detectedId(" \t\n" + c.text + "\r\n \u00a0"), c.expected);
  }
}

TEST(ToolRegistry, UuidDetectorAcceptsEitherCaseWhenAskedDirectly) {
  const Tool* uuid = getTool("uuid");
  ASSERT_NE(uuid, nullptr);
  EXPECT_TRUE(uuid->detect("550E8400-E29B-41D4-A716-446655440000"));
  EXPECT_FALSE(uuid->detect("550e8400e29b-41d4-a716-4466554400000"));
}

}  // namespace
}  // namespace quorvix::engine
