/*
 * Covers the text side of the alias command: splitting "name = command" into its two parts, and
 * the answers for a new alias, wrong usage and the list. No engine or store is involved; the
 * functions take plain values and return results to compare.
 */
#include "engine/alias_commands.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvix::engine {
namespace {

TEST(AliasCommands, ReadsTheDefinitionAsTheAliasPatternDoes) {
  struct Case {
    std::string argument;
    std::optional<AliasDefinition> expected;
  };
  // The name cannot contain white space but can contain "=", and it takes as much as it can:
  // "p=q=r" splits at the last "=", while "x = y = z" splits at the first, since the name ends at
  // the space. The command must have at least one character and cannot run over a line break, so
  // "jd = a\nb" is refused as a whole.
  const Case cases[] = {
      {"jd = jwt", AliasDefinition{"jd", "jwt"}},
      {"jd=jwt", AliasDefinition{"jd", "jwt"}},
      {"p=q=r", AliasDefinition{"p=q", "r"}},
      {"x = y = z", AliasDefinition{"x", "y = z"}},
      {"x ==y", AliasDefinition{"x", "=y"}},
      {"MyJ = json", AliasDefinition{"MyJ", "json"}},
      {"j = base64 hello", AliasDefinition{"j", "base64 hello"}},
      {"né\u00a0=\u00a0url", AliasDefinition{"né", "url"}},
      // `.+` takes back one white-space character when nothing else is left.
      {"jd = ", AliasDefinition{"jd", " "}},
      {"", std::nullopt},
      {"jd", std::nullopt},
      {"= jwt", std::nullopt},
      {"jd =", std::nullopt},
      {"jd=", std::nullopt},
      {"a b = c", std::nullopt},
      {"jd = a\nb", std::nullopt},
      {"jd =\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(parseAliasDefinition(c.argument), c.expected);
  }
}

TEST(AliasCommands, AnswersTheirTexts) {
  const tools::ToolResult created = aliasCreatedResult({"jd", "jwt"});
  EXPECT_TRUE(created.success);
  EXPECT_EQ(created.output, "Alias created: jd → jwt");
  ASSERT_TRUE(created.copyValue);
  // Copying gives the bare name, ready to type, and not the sentence shown.
  EXPECT_EQ(*created.copyValue, "jd");
  EXPECT_TRUE(created.meta.empty());

  const tools::ToolResult usage = aliasUsageResult();
  EXPECT_FALSE(usage.success);
  EXPECT_EQ(usage.output, "");
  EXPECT_EQ(usage.error, "Usage: /alias name = command (e.g., /alias jd = jwt)");

  const tools::ToolResult none = aliasListResult({});
  EXPECT_EQ(none.output, "No custom aliases. Create one: /alias jd = jwt");
  // With no aliases the text to copy is the message itself.
  EXPECT_EQ(none.copyText(), none.output.view());

  const std::vector<Alias> stored = {
      {"1", "jd", "jwt"}, {"2", "averylongname", "json"}, {"3", "é", "url"}};
  const tools::ToolResult listed = aliasListResult(stored);
  EXPECT_TRUE(listed.success);
  // Names are padded to ten characters, followed by a space and the arrow: "jd" gets nine spaces
  // in total. The accented name gets ten, so it counts as one character although it takes two
  // bytes. A longer name is neither cut nor padded.
  EXPECT_EQ(listed.output, "jd         → jwt\naverylongname → json\né          → url");
  ASSERT_TRUE(listed.copyValue);
  EXPECT_EQ(*listed.copyValue, listed.output);
}

}  // namespace
}  // namespace quorvix::engine
