/*
 * Runs the qx command line in memory and compares its exit status, both output streams and the
 * number of times it read standard input. runWith() builds fresh streams, a fixed clock and a
 * counting random source for each call, so a result depends only on the arguments, the input and
 * the data folder. Tests that need state to last from one run to the next pass the same folder
 * each time. The last test starts the real binary instead, to cover what the in-memory runs
 * replace.
 */
#include "cli/qx_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/real_disk.h"
#include "support/node_oracle.h"
#include "tools/base64.h"
#include "tools/encoders.h"

namespace quorvix::cli {
namespace {

// Collects what is written in strings and serves one prepared input. Since readInput() appends the
// whole input on each call, a second read would show up both in the text and in reads.
class FakeStreams final : public StandardStreams {
 public:
  bool terminal = false;
  std::string input;
  std::string out;
  std::string err;
  int reads = 0;

  bool inputIsTerminal() const override { return terminal; }
  void readInput(std::string& target) override {
    ++reads;
    target += input;
  }
  void writeOut(std::string_view text) override { out += text; }
  void writeErr(std::string_view text) override { err += text; }
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
  int reads;
};

// Random bytes 0, 1, 2, ... so that stored ids are known.
class CountingRandom final : public platform::RandomSource {
 public:
  void fill(std::span<std::byte> out) override {
    // The cast keeps the low eight bits, so the bytes start again at 0 after 255.
    for (std::byte& b : out) b = static_cast<std::byte>(next_++);
  }

 private:
  unsigned next_ = 0;
};

// Runs qx in memory, with its data file under `dataHome` (a fresh folder
// when none is given).
Outcome runWith(std::vector<std::string_view> args, std::string input = "", bool terminal = false,
                const std::string& dataHome = "") {
  // Made even when dataHome is given, and declared first so that the folder is still there while
  // runQx() works in it.
  const testing::TempDir scratch;
  const std::string home = dataHome.empty() ? scratch.path() : dataHome;
  FakeStreams io;
  io.input = std::move(input);
  io.terminal = terminal;
  const platform::FixedClock clock(1700000000000);
  CountingRandom random;
  // The file sits one folder below the data home, and neither that folder nor the file is created
  // here.
  const QxData data{home + "/ai.quorvix.mac/quorvix.json", std::make_shared<data::RealDisk>()};
  const int status = runQx(args, io, {clock, random}, data);
  return {status, io.out, io.err, io.reads};
}

TEST(Qx, RunsLinesAndReportsThroughStreamsAndStatus) {
  struct Case {
    std::vector<std::string_view> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  // One argument with a space and two separate arguments must mean the same. An empty argument is
  // still a command, while no arguments at all makes qx read its standard input. A newline at the
  // end of that input is not part of the data.
  const Case cases[] = {
      {{"b64 hello"}, "", 0, "aGVsbG8=\n", ""},
      {{"b64", "hello"}, "", 0, "aGVsbG8=\n", ""},
      {{"url", "a  b"}, "", 0, "a%20%20b\n", ""},
      {{""}, "", 1, "", "Did you mean: JWT Decoder, Base64 Encode/Decode, JSON Formatter?\n"},
      {{"/b64", "hello"}, "", 0, "aGVsbG8=\n", ""},
      {{"/url"}, "", 0, "\n", ""},  // no clipboard here: the empty argument
      {{"b64", "-"}, "hello\n", 0, "aGVsbG8=\n", ""},
      {{}, "/b64 hello\n", 0, "aGVsbG8=\n", ""},
      {{}, "SGVsbG8sIFdvcmxkIQ==", 0, "Hello, World!\n", ""},
      {{"--", "-x"}, "", 1, "", "Unknown command. Type a tool name or paste content.\n"},
      {{"/alias", "x"}, "", 1, "", "Usage: /alias name = command (e.g., /alias jd = jwt)\n"},
      {{"/aliases"}, "", 0, "No custom aliases. Create one: /alias jd = jwt\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(stdin)" : std::string(c.args[0]));
    const Outcome outcome = runWith(c.args, c.input);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(Qx, InvalidUtf8IsReadAsReplacementCharacters) {
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one. The byte 0xFF becomes U+FFFD, whose three UTF-8 bytes are then percent-encoded.
  const Outcome outcome = runWith({"url",
                                   "a\xff"
                                   "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "a%EF%BF%BDb\n");
}

TEST(Qx, StandardInputIsReadOnlyWhenAskedFor) {
  EXPECT_EQ(runWith({"b64", "hello"}, "ignored").reads, 0);
  // Both dashes get the same text from a single read, joined by a space as typed arguments are.
  const Outcome twice = runWith({"url", "-", "-"}, "a b");
  EXPECT_EQ(twice.reads, 1);
  EXPECT_EQ(twice.out, "a%20b%20a%20b\n");
}

// A tool that writes its output in pieces prints, through a plain line or a
// slash command, what its whole answer holds; --copy and --json take the
// answer whole.
TEST(Qx, PrintsAnOutputWrittenInPiecesAsTheWholeAnswer) {
  // At least three pieces long, so that the output cannot fit in one.
  std::string readable;
  while (readable.size() < 3 * tools::kBase64PieceBytes) readable += "Tom & Jerry's 100% cafe. ";
  std::string spaced = readable;
  // Puts a byte that is not valid UTF-8 on its own at the offset where the second piece starts, so
  // the problem shows only after a whole piece of good text.
  spaced[tools::kBase64PieceBytes] = '\xA0';
  const std::string inputs[] = {
      readable,
      tools::encodeBase64(readable),
      tools::encodeBase64(spaced),
      tools::encodeBase64(readable + '\x01'),
      "caf\xC3\xA9",
      "\xE4\xB8\xAD",
  };
  const platform::FixedClock clock(0);
  CountingRandom random;
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 20) + "... of " + std::to_string(input.size()));
    // The expected text comes from calling the tool directly, so this test compares two ways to
    // the same answer and does not fix what the answer is.
    const tools::ToolResult whole = tools::base64Execute(input, {clock, random});
    const std::string printed = std::string(whole.output.view()) + "\n";
    const std::string failed = whole.error + "\n";
    // The plain line, the slash command and --copy have to agree, on the failing inputs as well.
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{"base64", "-"}, {"/base64", "-"}, {"--copy", "b64", "-"}}) {
      const Outcome outcome = runWith(args, input);
      EXPECT_EQ(outcome.status, whole.success ? 0 : 1);
      // Compared inside EXPECT_TRUE, so a failure does not print texts that are several pieces
      // long.
      EXPECT_TRUE(outcome.out == (whole.success ? printed : ""));
      EXPECT_EQ(outcome.err, whole.success ? "" : failed);
    }
  }
  const Outcome json = runWith({"--json", "base64", "-"}, "aGk=");
  EXPECT_EQ(json.out,
            "{\n  \"success\": true,\n  \"output\": \"hi\",\n  \"copyValue\": \"hi\",\n"
            "  \"toolId\": \"base64\"\n}\n");
}

TEST(Qx, CopyPrintsTheCopyText) {
  // The slash command hands "|||" to the tool whole; typed plainly it is a chain.
  EXPECT_EQ(runWith({"/jsondiff {} ||| {}"}).out, "✓ No differences\n");
  // The copy text leaves out the check mark that the printed output starts with.
  EXPECT_EQ(runWith({"--copy", "/jsondiff {} ||| {}"}).out, "No differences\n");
}

TEST(Qx, JsonPrintsTheWholeResult) {
  const Outcome ok = runWith({"--json", "url a b"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out,
            "{\n  \"success\": true,\n  \"output\": \"a%20b\",\n  \"copyValue\": \"a%20b\",\n"
            "  \"meta\": {\n    \"action\": \"encoded\"\n  },\n  \"toolId\": \"url\"\n}\n");
  // With --json a failure is reported on standard output as part of the object, and standard error
  // stays empty. The status still tells that it failed.
  const Outcome failed = runWith({"--json", "  "});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out,
            "{\n  \"success\": false,\n  \"output\": \"\",\n  \"error\": \"Unknown command. Type a "
            "tool name or paste content.\"\n}\n");
  EXPECT_EQ(failed.err, "");
}

TEST(Qx, UsageErrorsAndInformation) {
  struct Case {
    // Status 2 stands for a wrong call of qx itself, while a command that ran and failed gives 1.
    // Only the start of each output is compared, so the rest of the help text can change freely.
    std::vector<std::string_view> args;
    bool terminal;
    int status;
    std::string outStart;
    std::string errStart;
  };
  // With no arguments and a terminal as input, qx shows its usage on standard error and does not
  // wait for someone to type.
  const Case cases[] = {
      {{"--bogus"}, false, 2, "", "qx: unknown option '--bogus'"},
      {{"--json", "--copy", "x"}, false, 2, "", "qx: --json and --copy"},
      {{"--help"}, false, 0, "Usage: qx", ""},
      {{"--version"}, false, 0, "qx ", ""},
      {{}, true, 2, "", "Usage: qx"},
      {{"--list"}, false, 0, "jwt          JWT Decoder\nbase64       Base64 Encode/Decode\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
    const Outcome outcome = runWith(c.args, "", c.terminal);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(outcome.err.substr(0, c.errStart.size()), c.errStart);
  }
  const Outcome list = runWith({"--list"});
  // One line for each tool, so adding a tool means changing this number.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 23);
}

// {"alg":"HS256"} . {"sub":"1"} . signature
constexpr std::string_view kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln";

TEST(Qx, RunsChains) {
  // Named strings, because the cases hold only views and a temporary would be gone before the loop
  // runs.
  const std::string tokenIntoJson = std::string(kToken) + " > json";
  const std::string tokenIntoAlias = std::string(kToken) + " > jf";
  struct Case {
    std::vector<std::string_view> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  // A step's output is the next step's input: "hello" becomes "aGVsbG8=", and the url step turns
  // the "=" into "%3D". In the same way "<b>" becomes "PGI+" and then "PGI%2B". A token passes its
  // payload on, not the text that the tool prints.
  const Case cases[] = {
      {{"base64 hello | url"}, "", 0, "aGVsbG8%3D\n", ""},
      {{"base64", "hello", "|", "url"}, "", 0, "aGVsbG8%3D\n", ""},
      {{tokenIntoJson}, "", 0, "{\n  \"sub\": \"1\"\n}\n", ""},
      {{"jwt > json"}, "", 1, "", "First chain step needs input: jwt <data>\n"},
      {{tokenIntoAlias}, "", 1, "", "Unknown tool in chain: jf\n"},
      // A slash command takes the whole text, separators included.
      {{"/url a>b"}, "", 0, "a%3Eb\n", ""},
      // So does a tool's name when the pieces could not run as a chain.
      {{"url a>b"}, "", 0, "a%3Eb\n", ""},
      {{"url", "a", ">", "b"}, "", 0, "a%20%3E%20b\n", ""},
      {{}, "base64 hello | url\n", 0, "aGVsbG8%3D\n", ""},
      // Separators in text read for "-" are data; typed ones still cut.
      {{"url", "-"}, "a>b|c", 0, "a%3Eb%7Cc\n", ""},
      {{"base64", "-", ">", "url"}, "<b>", 0, "PGI%2B\n", ""},
      {{"url", "-", "-"}, "x>", 0, "x%3E%20x%3E\n", ""},
      {{"\xff>", "-"}, "\xfe|", 1, "", "Can't detect tool for: \xEF\xBF\xBD\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(stdin)" : std::string(c.args[0]));
    const Outcome outcome = runWith(c.args, c.input);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(Qx, JsonOfAChainHoldsItsSteps) {
  // The outer fields repeat the result of the last step. Within "steps" the tool's id stands next
  // to the result and not inside it.
  const Outcome chain = runWith({"--json", "base64 hello | url"});
  EXPECT_EQ(chain.status, 0);
  EXPECT_EQ(chain.out,
            "{\n  \"success\": true,\n  \"output\": \"aGVsbG8%3D\",\n"
            "  \"copyValue\": \"aGVsbG8%3D\",\n  \"meta\": {\n    \"action\": \"encoded\"\n  },\n"
            "  \"toolId\": \"url\",\n  \"steps\": [\n    {\n      \"toolId\": \"base64\",\n"
            "      \"input\": \"hello\",\n      \"result\": {\n        \"success\": true,\n"
            "        \"output\": \"aGVsbG8=\",\n        \"copyValue\": \"aGVsbG8=\"\n"
            "      }\n    },\n"
            "    {\n      \"toolId\": \"url\",\n      \"input\": \"aGVsbG8=\",\n"
            "      \"result\": {\n        \"success\": true,\n        \"output\": \"aGVsbG8%3D\",\n"
            "        \"copyValue\": \"aGVsbG8%3D\",\n        \"meta\": {\n"
            "          \"action\": \"encoded\"\n        }\n      }\n    }\n  ]\n}\n");

  const Outcome token = runWith({"--json", std::string(kToken) + " > json"});
  EXPECT_EQ(token.status, 0);
  EXPECT_NE(token.out.find("\"toolId\": \"json\",\n  \"steps\": ["), std::string::npos);
  EXPECT_NE(token.out.find("\"toolId\": \"jwt\",\n      \"input\": \"eyJ"), std::string::npos);
  // Equal numbers of opening and closing braces show that the nested objects are closed, without
  // fixing the whole text here.
  EXPECT_EQ(std::count(token.out.begin(), token.out.end(), '{') -
                std::count(token.out.begin(), token.out.end(), '}'),
            0);
  std::size_t stepCount = 0;
  // Each search starts one past the last match, so no step is counted twice.
  for (std::size_t at = token.out.find("\"result\": {"); at != std::string::npos;
       at = token.out.find("\"result\": {", at + 1)) {
    ++stepCount;
  }
  EXPECT_EQ(stepCount, 2u);

  // A chain that stops on a step naming no tool has no tool to report.
  const Outcome stopped = runWith({"--json", std::string(kToken) + " > jf"});
  EXPECT_EQ(stopped.status, 1);
  // "steps" follows the error directly, which shows that no "toolId" was written between them.
  EXPECT_NE(stopped.out.find("\"error\": \"Unknown tool in chain: jf\",\n  \"steps\""),
            std::string::npos);
  // Nothing ran before this failure, so the object has no "steps" at all.
  const Outcome early = runWith({"--json", "jwt > json"});
  EXPECT_EQ(early.out,
            "{\n  \"success\": false,\n  \"output\": \"\",\n"
            "  \"error\": \"First chain step needs input: jwt <data>\"\n}\n");
}

TEST(Qx, StoredAliasesResolveOnEveryRun) {
  // Shared by all the runs below; the data file in it is the only thing that carries an alias from
  // one run to the next.
  const testing::TempDir dataHome;
  const std::string path = dataHome.file("ai.quorvix.mac/quorvix.json");
  const auto run = [&](std::vector<std::string_view> args) {
    return runWith(std::move(args), "", false, dataHome.path());
  };
  // Before anything is stored, "jd" is the built-in alias for the JWT decoder, hence this error.
  EXPECT_EQ(run({"jd [1,2]"}).err, "Invalid JWT: expected 3 parts\n");
  EXPECT_FALSE(std::filesystem::exists(path));  // reading made no file

  const Outcome created = run({"/alias jd = json"});
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(created.out, "Alias created: jd → json\n");
  EXPECT_EQ(run({"--copy", "/alias", "MyJ", "=", "json"}).out, "MyJ\n");
  // Both ids are equal because each run starts its random source at 0 again. They are the bytes 00
  // to 0f with the UUID version and variant bits set: 06 becomes 46 and 08 becomes 88.
  EXPECT_EQ(testing::readFile(path),
            "{\n  \"aliases\": [\n    {\n      \"command\": \"json\",\n"
            "      \"id\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\n      \"name\": \"jd\"\n"
            "    },\n    {\n      \"command\": \"json\",\n"
            "      \"id\": \"00010203-0405-4607-8809-0a0b0c0d0e0f\",\n      \"name\": \"MyJ\"\n"
            "    }\n  ]\n}");

  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string out;
    std::string err;
  };
  // A stored alias takes effect when text follows it. Alone, "jd" still means the built-in one,
  // and inside a chain the stored name is not looked up. "MyJ" is stored and listed, yet it does
  // not resolve as a command.
  const Case cases[] = {
      {{"jd [1,2]"}, 0, "[\n  1,\n  2\n]\n", ""},
      {{"jd"}, 1, "", "Invalid JWT: expected 3 parts\n"},  // alone: the short alias
      {{"MyJ [1]"}, 1, "", "Unknown command. Type a tool name or paste content.\n"},
      {{"j [1]"}, 0, "[\n  1\n]\n", ""},  // built-in, resolved through the map
      {{"/aliases"}, 0, "jd         → json\nMyJ        → json\n", ""},
      {{"jd [1] > base64"}, 1, "", "Can't detect tool for: jd [1]...\n"},  // not in chains
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]));
    const Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }

  // Storing a name again replaces its command and keeps its place, so the list below still has two
  // lines.
  EXPECT_EQ(run({"/alias jd = url"}).out, "Alias created: jd → url\n");
  EXPECT_EQ(run({"jd a b"}).out, "a%20b\n");
  EXPECT_EQ(run({"/aliases"}).out, "jd         → url\nMyJ        → json\n");
}

TEST(Qx, AliasThatCannotBeStoredFails) {
  const testing::TempDir dataHome;
  // A plain file takes the place of the data folder, so the folder cannot be created and saving
  // has to fail.
  testing::writeFile(dataHome.file("ai.quorvix.mac"), "a file where the folder should be");
  const Outcome outcome = runWith({"/alias jd = json"}, "", false, dataHome.path());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.err.starts_with("Could not save the alias: ")) << outcome.err;

  FakeStreams io;
  const platform::FixedClock clock(0);
  CountingRandom random;
  const std::vector<std::string_view> args = {"/alias jd = json"};
  // Without a home folder there is no path and no disk either, so the null pointer must not be
  // used.
  const QxData noHome{std::unexpected(std::string("HOME is not set")), nullptr};
  EXPECT_EQ(runQx(args, io, {clock, random}, noHome), 1);
  EXPECT_EQ(io.err, "Could not save the alias: HOME is not set\n");
  const std::vector<std::string_view> run = {"j [1]"};
  // A command that stores nothing still works without a data file.
  EXPECT_EQ(runQx(run, io, {clock, random}, noHome), 0);
}

// The installed binary finds its data file through XDG_DATA_HOME.
TEST(Qx, BinaryKeepsAliasesUnderXdgDataHome) {
  // QX_BIN names another binary to test; otherwise the one in the build folder is used. The macro
  // has to be a string literal, since it is joined to the path at compile time.
  const char* bin = std::getenv("QX_BIN");
  const std::string qx = bin != nullptr ? bin : QUORVIX_BINARY_DIR "/src/cli/qx";
  if (!std::filesystem::exists(qx)) GTEST_SKIP() << "no qx binary at " << qx;
  const testing::TempDir dataHome;
  // HOME points to a folder that should not exist, so the alias can survive only through
  // XDG_DATA_HOME. Both are set for this one command and leave the test's own environment alone.
  const std::string prefix = "XDG_DATA_HOME=" + dataHome.path() + " HOME=/nonexistent " + qx;
  // The command goes through a shell, where the single quotes keep the alias line one argument.
  // The two calls are separate processes, so the second can know the alias only from the disk.
  ASSERT_EQ(std::system((prefix + " '/alias jd = json' > " + dataHome.file("out1")).c_str()), 0);
  ASSERT_EQ(std::system((prefix + " 'jd [1,2]' > " + dataHome.file("out2")).c_str()), 0);
  EXPECT_EQ(testing::readFile(dataHome.file("out1")), "Alias created: jd → json\n");
  EXPECT_EQ(testing::readFile(dataHome.file("out2")), "[\n  1,\n  2\n]\n");
  const std::string stored = testing::readFile(dataHome.file("ai.quorvix.mac/quorvix.json"));
  // The real binary's id is not known in advance, so the text before and after it is compared and
  // the id is left out.
  EXPECT_TRUE(
      stored.starts_with("{\n  \"aliases\": [\n    {\n      \"command\": \"json\",\n"
                         "      \"id\": \""));
  EXPECT_TRUE(stored.ends_with("\",\n      \"name\": \"jd\"\n    }\n  ]\n}"));
}

}  // namespace
}  // namespace quorvix::cli
