#include "engine/slash_command.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix::engine {
namespace {

std::string slash(std::string_view line) {
  const auto command = parseSlashCommand(line);
  return command ? command->id + "|" + command->arg : "(none)";
}

TEST(SlashCommand, RecognisesNamesAndOneLineArguments) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"/b64 hello", "base64|hello"},
      {"/NOW", "epoch|"},
      {"/now   ", "epoch|"},
      {"/json\n[1,2]", "json|[1,2]"},
      {"/json [1,\n2]", "(none)"},
      {"/json [1,2]\n", "(none)"},  // "." stops at the line feed and "$" is the end
      {"/alias jd = jwt", "__alias|jd = jwt"},
      {"/aliases all", "__aliases|"},
      {"/foo bar", "(none)"},
      {"/ json", "(none)"},
      {"/", "(none)"},
      {" /json", "(none)"},
      {"/tz", "timezone|"},
      {"/hex ff5733", "color|ff5733"},
      {"/rgb 1,2,3", "color|1,2,3"},
      {"/parse https://a.b", "urlparse|https://a.b"},
      {"/md # Title", "markdown|# Title"},
      {"/yaml\u00a0a: 1", "yamljson|a: 1"},  // no-break space separates too
      {"/json\u2028[1]", "json|[1]"},        // a line terminator before the argument is skipped
      {"/b64\thello  world ", "base64|hello  world"},
      {"/jsondiff {\"a\":1} ||| {\"a\":2}", "jsondiff|{\"a\":1} ||| {\"a\":2}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(slash(c.line), c.expected);
  }
}

TEST(SlashCommand, EveryToolWithASlashNameIsReachable) {
  const char* names[] = {"jwt", "b64", "base64", "json", "epoch", "now", "url", "regex",
                         "hash", "yaml", "fetch", "axios", "uuid", "html", "sql", "cron",
                         "diff", "color", "hex", "rgb", "jsondiff", "jwtgen", "tz", "timezone",
                         "csv", "xml", "md", "markdown", "urlparse", "parse"};
  for (const char* name : names) {
    EXPECT_TRUE(parseSlashCommand(std::string("/") + name).has_value()) << name;
  }
}

}  // namespace
}  // namespace quorvix::engine
