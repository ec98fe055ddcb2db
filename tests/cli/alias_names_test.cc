/*
 * Checks that alias names can be picked out of a settings file while it is read in pieces, and
 * that the completion words include them. ChunkedText stands in for the file and limits how much
 * each read returns, so the same text can be cut at different places. The last test goes through
 * real files in a temporary folder and compares whole lines.
 */
#include "cli/alias_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/node_oracle.h"

namespace quorvix::cli {
namespace {

using Names = std::vector<std::string>;

// Hands `text` out `chunk` bytes at a time, and counts what was read.
struct ChunkedText {
  std::string_view text;
  std::size_t chunk;
  std::size_t read = 0;

  std::size_t operator()(char* buffer, std::size_t size) {
    // Never more than the buffer holds, the chunk allows or the text has left; at the end of the
    // text this is 0.
    const std::size_t n = std::min({size, chunk, text.size() - read});
    std::copy_n(text.data() + read, n, buffer);
    read += n;
    return n;
  }
};

// The second name contains a bracket, a brace and an escaped quote, so a scanner that counts
// brackets inside strings would end the list too early.
constexpr std::string_view kTwoAliases =
    R"([{"id":"1","name":"jd","command":"json"},{"id":"2","name":"t}\"[","command":"url"}])";

TEST(AliasNames, FindsTheAliasesMemberAtTheTopOnly) {
  struct Case {
    std::string_view name;
    std::string text;
    Names expected;
  };
  const std::string aliases(kTwoAliases);
  const Case kCases[] = {
      {"aliases alone", R"({"aliases":)" + aliases + "}", {"jd", "t}\"["}},
      {"after a history full of brackets, quotes and decoy keys",
       R"({"history":[{"command":"x \"aliases\": [ { ] \\","r":{"aliases":[{"id":"d","name":"decoy","command":"c"}]}}],)"
       R"( "theme" : "dark", "onboarded":true,"n":-1.5e3,)"
       "\n  \"aliases\" :\n " +
           aliases + ",\"favorites\":[]}",
       {"jd", "t}\"["}},
      {"a nested aliases key is not the member",
       R"({"pipelines":{"aliases":[{"id":"d","name":"decoy","command":"c"}]}})",
       {}},
      {"records that are not aliases are skipped",
       R"({"aliases":[1,{"name":"no id"},{"id":"3","name":"ok","command":"json"}]})",
       {"ok"}},
      {"a value that is no list", R"({"aliases":"jd","theme":"x"})", {}},
      {"no aliases member", R"({"history":[],"theme":"dark"})", {}},
      {"an empty object", "{}", {}},
      {"not an object", R"(["aliases",[]])", {}},
      {"the member cut short", R"({"aliases":[{"id":"1","name":"jd","command":"json"})", {}},
      {"the member is not JSON", R"({"aliases":[{"id":"1" "name":"jd"}]})", {}},
      {"empty input", "", {}},
  };
  for (const auto& c : kCases) {
    // Every split of the text must read alike.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      ChunkedText source{c.text, chunk};
      EXPECT_EQ(streamAliasNames(std::ref(source)), c.expected);
    }
  }
}

TEST(AliasNames, StopsReadingAfterTheMember) {
  const std::string text = R"({"aliases":)" + std::string(kTwoAliases) + R"(,"history":[)" +
                           std::string(1 << 20, ' ') + "]}";
  // Passed by std::ref below so that the count of bytes read ends up in this object and not in a
  // copy.
  ChunkedText source{text, 4096};
  EXPECT_EQ(streamAliasNames(std::ref(source)), (Names{"jd", "t}\"["}));
  // With full reads of 4096 bytes, a second one would bring the count to 8192 and fail.
  EXPECT_LT(source.read, 8192u);
}

TEST(AliasNames, CompletionWordsListToolsBuiltInsThenTheUsersOnce) {
  const testing::TempDir dir;
  const std::string path = dir.file("quorvix.json");
  testing::writeFile(path, R"({"aliases":[{"id":"1","name":"jsq","command":"json"},)"
                           R"({"id":"2","name":"json","command":"url"}]})");
  const std::string words = completionWords(path);
  std::vector<std::string> lines;
  // Needs a newline after the last word too, as each round starts one past the newline it found.
  for (std::size_t start = 0; start < words.size();) {
    const std::size_t end = words.find('\n', start);
    lines.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(lines.front(), "jwt");
  EXPECT_EQ(lines.back(), "jsq");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "json"), 1) << "a user alias named as a tool";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "jd"), lines.end()) << "a built-in alias";
  // Having no home folder and having no file both leave just the built-in words.
  EXPECT_EQ(completionWords(std::unexpected("no home")), completionWords(dir.file("missing.json")));
}

}  // namespace
}  // namespace quorvix::cli
