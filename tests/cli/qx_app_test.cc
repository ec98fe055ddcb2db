#include "cli/qx_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::cli {
namespace {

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

Outcome runWith(std::vector<std::string_view> args, std::string input = "", bool terminal = false) {
  FakeStreams io;
  io.input = std::move(input);
  io.terminal = terminal;
  const tools::FixedClock clock(1700000000000);
  tools::SystemRandom random;
  const int status = runQx(args, io, {clock, random});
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
      {{"/alias", "x = json"}, "", 1, "", "Aliases are not available yet.\n"},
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
  const Outcome outcome = runWith({"url", "a\xff" "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "a%EF%BF%BDb\n");
}

TEST(Qx, StandardInputIsReadOnlyWhenAskedFor) {
  EXPECT_EQ(runWith({"b64", "hello"}, "ignored").reads, 0);
  const Outcome twice = runWith({"url", "-", "-"}, "a b");
  EXPECT_EQ(twice.reads, 1);
  EXPECT_EQ(twice.out, "a%20b%20a%20b\n");
}

TEST(Qx, CopyPrintsTheCopyText) {
  EXPECT_EQ(runWith({"jsondiff {} ||| {}"}).out, "✓ No differences\n");
  EXPECT_EQ(runWith({"--copy", "jsondiff {} ||| {}"}).out, "No differences\n");
}

TEST(Qx, JsonPrintsTheWholeResult) {
  const Outcome ok = runWith({"--json", "url a b"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out,
            "{\n  \"success\": true,\n  \"output\": \"a%20b\",\n  \"copyValue\": \"a%20b\",\n"
            "  \"meta\": {\n    \"action\": \"encoded\"\n  },\n  \"toolId\": \"url\"\n}\n");
  const Outcome failed = runWith({"--json", "  "});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out,
            "{\n  \"success\": false,\n  \"output\": \"\",\n  \"error\": \"Unknown command. Type a "
            "tool name or paste content.\"\n}\n");
  EXPECT_EQ(failed.err, "");
}

TEST(Qx, UsageErrorsAndInformation) {
  struct Case {
    std::vector<std::string_view> args;
    bool terminal;
    int status;
    std::string outStart;
    std::string errStart;
  };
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
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 23);
}

}  // namespace
}  // namespace quorvix::cli
