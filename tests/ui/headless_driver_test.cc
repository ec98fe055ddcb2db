/*
 * Runs the built headless program as a separate process, with events from a file on standard input
 * and its answers collected in another file. Both tests write the events, run a shell command, and
 * then read the answers line by line. The first also looks at the data file the run leaves behind;
 * the second looks at the exit status after a refused line. Each run has its own temporary data
 * folder.
 */
#include "ui/headless_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "support/node_oracle.h"

namespace quorvix::ui {
namespace {

// Three parts joined by dots; the clipboard check in the first test spells out what the middle
// part must become.
constexpr const char* kJwt =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
    "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";

// `getline` yields no extra empty line for a final line feed, so the size equals the number of
// answers.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) out.push_back(line);
  return out;
}

// The script of a bug report, piped into the installed driver: a pasted
// token runs by itself and Enter copies its payload.
TEST(QuorvixHeadless, PastedTokenThenEnterCopiesThePayload) {
  // The environment variable overrides the path in the build tree, so the same test can run
  // against an installed program.
  const char* bin = std::getenv("QUORVIX_HEADLESS_BIN");
  const std::string headless = bin != nullptr ? bin : QUORVIX_BINARY_DIR "/src/ui/quorvix-headless";
  if (!std::filesystem::exists(headless)) GTEST_SKIP() << "no driver at " << headless;
  const testing::TempDir dataHome;
  // One JSON event per line: three lines in, three answers out.
  testing::writeFile(dataHome.file("events.jsonl"), std::string(R"({"type":"paste","text":")") +
                                                        kJwt + "\"}\n" +
                                                        R"({"type":"advance","ms":60})"
                                                        "\n"
                                                        R"({"type":"key","key":"Enter"})"
                                                        "\n");
  // Data goes to the temporary folder, and HOME names a folder that does not exist, so the run
  // cannot pick up the tester's own files.
  const std::string command = "XDG_DATA_HOME=" + dataHome.path() + " HOME=/nonexistent " +
                              headless + " < " + dataHome.file("events.jsonl") + " > " +
                              dataHome.file("out.jsonl");
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto answers = lines(testing::readFile(dataHome.file("out.jsonl")));
  ASSERT_EQ(answers.size(), 3u);
  const auto last = json::readJson(answers.back());
  ASSERT_TRUE(last && last->isObject());
  const auto& snapshot = last->asObject();
  const auto* shown = snapshot.find("shownResult");
  ASSERT_TRUE(shown && shown->isObject());
  // The result on display starts with the header, while Enter copies the payload alone, so the two
  // checks expect different texts.
  EXPECT_TRUE(shown->asObject().find("output")->asString().starts_with("Header: {"));
  EXPECT_EQ(snapshot.find("recentHistory")->asArray().size(), 1u);
  const auto* clipboard = snapshot.find("clipboard");
  ASSERT_TRUE(clipboard && clipboard->isString());
  EXPECT_EQ(clipboard->asString(),
            "{\n  \"sub\": \"1234567890\",\n  \"name\": \"John Doe\",\n  \"iat\": 1516239022\n}");
  EXPECT_EQ(snapshot.find("statusBar")->asString(), "copied");
  // The run reached the data file.
  const auto stored = testing::readFile(dataHome.file("ai.quorvix.mac/quorvix.json"));
  // The file is read after the process has ended, so the entry was really stored and not just held
  // in memory.
  EXPECT_NE(stored.find("\"history\""), std::string::npos);
}

TEST(QuorvixHeadless, RefusedLineAnswersAnErrorAndStatusOne) {
  const char* bin = std::getenv("QUORVIX_HEADLESS_BIN");
  const std::string headless = bin != nullptr ? bin : QUORVIX_BINARY_DIR "/src/ui/quorvix-headless";
  if (!std::filesystem::exists(headless)) GTEST_SKIP() << "no driver at " << headless;
  const testing::TempDir dataHome;
  // The first line is a valid event and the second is not JSON, so one run gives both kinds of
  // answer.
  testing::writeFile(dataHome.file("events.jsonl"), "{\"type\":\"hello\"}\nnonsense\n");
  const std::string command = "XDG_DATA_HOME=" + dataHome.path() + " " + headless + " < " +
                              dataHome.file("events.jsonl") + " > " + dataHome.file("out.jsonl");
  const int status = std::system(command.c_str());
  // `std::system` returns a wait status, not the exit code; WEXITSTATUS takes the code out of it.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto answers = lines(testing::readFile(dataHome.file("out.jsonl")));
  // A refused line still gets an answer of its own, so answers stay matched to input lines.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].starts_with(R"({"type":"snapshot")"));
  EXPECT_TRUE(answers[1].starts_with(R"({"type":"error")"));
}

}  // namespace
}  // namespace quorvix::ui
