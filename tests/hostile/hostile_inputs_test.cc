// Inputs made to hurt, run end to end through the built `qx` and
// `quorvix-headless`: each must answer a clear error or a sound value within
// the answer bound, and leave the programs working.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile/child_process.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "text/utf8.h"

namespace quorvix::hostile {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each level names the one below ten times, so &lol9; stands for 10^9 copies of "lol", about 3 GB,
// from a document of under a kilobyte.
std::string billionLaughs() {
  std::string dtd = R"(<!ENTITY lol0 "lol">)";
  for (int level = 1; level <= 9; ++level) {
    dtd += "<!ENTITY lol" + std::to_string(level) + " \"" +
           repeated("&lol" + std::to_string(level - 1) + ";", 10) + "\">";
  }
  return "<?xml version=\"1.0\"?><!DOCTYPE lolz [" + dtd + "]><lolz>&lol9;</lolz>";
}

// One entity of 50,000 characters is used 20,000 times, so some 110 kB of input stand for 10^9
// characters. No entity refers to another, so a limit on entity nesting alone would not catch it.
std::string quadraticBlowup() {
  return "<!DOCTYPE r [<!ENTITY a \"" + std::string(50'000, 'a') + "\">]><r>" +
         repeated("&a;", 20'000) + "</r>";
}

// Whether a JSON text holds a \uD800..\uDFFF escape (and not merely an
// escaped backslash followed by such letters).
bool hasSurrogateEscape(std::string_view json) {
  for (std::size_t i = 0; i + 3 < json.size(); ++i) {
    if (json[i] != '\\') continue;
    if (json[i + 1] == 'u' && (json[i + 2] == 'd' || json[i + 2] == 'D') &&
        std::string_view("89abcdefABCDEF").find(json[i + 3]) != std::string_view::npos) {
      return true;
    }
    ++i;  // the escaped character
  }
  return false;
}

// The key goes in unescaped, so it must be a name without quotes, backslashes or control
// characters, such as Enter.
std::string keyPress(std::string_view key) {
  return R"({"type":"key","key":")" + std::string(key) +
         R"(","cmd":false,"ctrl":false,"shift":false,"alt":false})";
}

// appendJsonString supplies the quotes and the escaping. Cases that need an exact escape or a raw
// byte in the event spell out the whole event instead.
std::string editEvent(std::string_view text, int seq) {
  std::string out = R"({"type":"edit","text":)";
  json::appendJsonString(out, text);
  return out + ",\"seq\":" + std::to_string(seq) + "}";
}

// Runs both programs against a private data directory. googletest builds a new fixture for each
// test, so no test sees another's files, while the runs within one test share dataHome_:
// AThousandAliases needs this for the driver to find an alias that qx stored.
class HostileInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(qxProgram())) GTEST_SKIP() << "no qx at " << qxProgram();
    if (!std::filesystem::exists(headlessProgram())) {
      GTEST_SKIP() << "no driver at " << headlessProgram();
    }
  }

  // A whole launcher line such as "a999 [1]" is passed as a single word. The vector is taken by
  // value because the program path is put in front of it, while the callers' tables are const.
  ChildRun qx(std::vector<std::string> words, std::string_view input = "") {
    words.insert(words.begin(), qxProgram());
    return runChild(std::move(words), dataHome_.path(), input, scratch_);
  }

  // Feeds the events, one a line, and checks the answers every run must
  // give: one line per event, each a JSON object in well-formed UTF-8.
  std::vector<json::JsonValue> headless(const std::vector<std::string>& events) {
    std::string input;
    for (const auto& event : events) input += event + "\n";
    const ChildRun run = runChild({headlessProgram()}, dataHome_.path(), input, scratch_);
    EXPECT_FALSE(run.timedOut);
    EXPECT_LE(run.seconds, kAnswerBoundSeconds);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << " " << run.err;
    const auto lines = linesOf(run.out);
    // A function that returns a value cannot use ASSERT, so these checks do not stop the test.
    // Each caller therefore asserts the number of answers before it indexes them.
    EXPECT_EQ(lines.size(), events.size());
    std::vector<json::JsonValue> answers;
    for (const auto& line : lines) {
      EXPECT_TRUE(text::isValidUtf8(line)) << line.substr(0, 200);
      // Characters are written as themselves, so an escaped surrogate could
      // only be a lone one, which the page must receive as U+FFFD.
      EXPECT_FALSE(hasSurrogateEscape(line)) << line.substr(0, 200);
      auto value = json::readJson(line);
      EXPECT_TRUE(value && value->isObject()) << line.substr(0, 200);
      // A line that does not parse is left out, which would shift the answers after it; the
      // caller's size check catches that.
      if (value) answers.push_back(std::move(*value));
    }
    return answers;
  }

  testing::TempDir dataHome_;
  testing::TempDir scratch_;
};

const json::JsonValue* member(const json::JsonValue& object, std::string_view key) {
  return object.isObject() ? object.asObject().find(key) : nullptr;
}

TEST_F(HostileInputs, ToolsAnswerInTimeThroughQx) {
  // errorPart is looked for only when exitCode is not 0, and an empty one is found in any text,
  // which leaves the exit code as the check. An empty neverShown turns that search off.
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string input;  // standard input
    int exitCode;
    const char* errorPart;   // in standard error, when the run fails
    const char* neverShown;  // must not appear in the output
  };
  // Forty letters can be cut into non-empty runs in 2^39 ways, and (a+)+$ may try them all before
  // the final b rules out a match.
  const std::string a40(40, 'a');
  const std::string deepJson = repeated("[", 1'000'000) + repeated("]", 1'000'000);
  // The pattern with (a?){28} does match its 28 letters, but only once every optional atom has
  // given its letter up, so the expected error is about effort, not about the result. The external
  // cases expect exit code 0: the document is still converted, but nothing of the named file may
  // show.
  const Case kCases[] = {
      {"nested quantifier against a near match",
       {"regex /(a+)+$/ " + a40 + "b"},
       "",
       1,
       "backtracks too much",
       ""},
      {"repeated group with optional space",
       {"regex /^(\\w+\\s?)*$/ " + a40 + " " + a40 + "!"},
       "",
       1,
       "backtracks too much",
       ""},
      {"optional atoms then as many required",
       {"regex /^(a?){28}a{28}$/ " + std::string(28, 'a')},
       "",
       1,
       "backtracks too much",
       ""},
      {"repeated repetition of digits",
       {"regex /^(\\d+)*$/ " + std::string(32, '1') + "x"},
       "",
       1,
       "backtracks too much",
       ""},
      {"billion laughs", {"xmljson", "-"}, billionLaughs(), 1, "amplification", ""},
      {"quadratic blowup", {"xmljson", "-"}, quadraticBlowup(), 1, "amplification", ""},
      {"external entity",
       {"xmljson", "-"},
       R"(<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)",
       0,
       "",
       "root:"},
      {"external parameter entity",
       {"xmljson", "-"},
       R"(<!DOCTYPE r [<!ENTITY % p SYSTEM "file:///etc/passwd"> %p;]><r>a</r>)",
       0,
       "",
       "root:"},
      {"external document type",
       {"xmljson", "-"},
       R"(<!DOCTYPE r SYSTEM "file:///etc/passwd"><r>a</r>)",
       0,
       "",
       "root:"},
      {"elements a million deep",
       {"xmljson", "-"},
       "<r>" + repeated("<a>", 1'000'000) + repeated("</a>", 1'000'000) + "</r>",
       1,
       "nested deeper",
       ""},
      {"JSON a million deep", {"json", "-"}, deepJson, 1, "Nesting deeper", ""},
      {"JSON a million deep, recognised", {"-"}, deepJson, 1, "", ""},
      // Five lines at each level before the next: failing at the depth limit
      // must not cost the pretty text of all the levels above it.
      {"JSON a million deep with wide levels",
       {"json", "-"},
       repeated("[0,0,0,0,0,", 1'000'000),
       1,
       "Nesting deeper",
       ""},
      {"JSON objects a million deep",
       {"jsondiff", "-"},
       repeated(R"({"a":)", 1'000'000) + "|||{}",
       1,
       "",
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = qx(c.words, c.input);
    EXPECT_FALSE(run.timedOut);
    EXPECT_LE(run.seconds, kAnswerBoundSeconds);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.substr(0, 300);
    if (c.exitCode != 0) {
      EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    }
    if (*c.neverShown != '\0') {
      EXPECT_EQ(run.out.find(c.neverShown), std::string::npos) << run.out;
      EXPECT_EQ(run.err.find(c.neverShown), std::string::npos) << run.err;
    }
  }
}

// Every tool takes bytes that are not UTF-8, a NUL, a lone surrogate kept
// as WTF-8 and one written as a JSON escape, and answers a result whose JSON
// form is well-formed.
TEST_F(HostileInputs, EveryToolTakesBrokenTextThroughQx) {
  // The ids come from the program itself, so a newly listed tool is tried without a change here. A
  // line without a space is taken whole, as find then gives npos.
  const ChildRun listed = qx({"--list"});
  ASSERT_EQ(listed.exitCode, 0);
  std::vector<std::string> ids;
  for (const auto& line : linesOf(listed.out)) ids.push_back(line.substr(0, line.find(' ')));
  // Without this, an empty listing would let the loops below pass with nothing tested.
  ASSERT_GE(ids.size(), 20u);

  const std::string kInputs[] = {
      std::string("\xFF\xFE{\"a\":\"\xC3\x28\"}\x80", 9),
      std::string("a\0b\0{\"k\":\"\0\"}", 13),
      "\xED\xA0\x80 x \xED\xBF\xBF",
      R"({"k":"\ud800","j":"\udfff\ud800"})",
  };
  for (const auto& id : ids) {
    for (const auto& input : kInputs) {
      SCOPED_TRACE(id + " on " + json::writeCompact(json::JsonValue(text::repairUtf8(input))));
      const ChildRun run = qx({"--json", id, "-"}, input);
      EXPECT_FALSE(run.timedOut);
      EXPECT_LE(run.seconds, kAnswerBoundSeconds);
      EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << run.err;
      EXPECT_TRUE(text::isValidUtf8(run.out)) << run.out.substr(0, 300);
      // JSON is expected on standard output even when the tool refuses the input: success is then
      // false and the exit code 1.
      const auto result = json::readJson(run.out);
      ASSERT_TRUE(result && result->isObject()) << run.out.substr(0, 300);
      const auto* success = member(*result, "success");
      ASSERT_TRUE(success != nullptr && success->isBool());
      EXPECT_EQ(success->asBool(), run.exitCode == 0);
    }
  }
}

TEST_F(HostileInputs, HundredMegabyteLineThroughQx) {
  // These are 104,857,600 letters, a multiple of four and all from the base64 alphabet, so the
  // line is valid base64 for 78,643,200 zero bytes.
  const std::string line(100u << 20, 'A');
  const ChildRun run = qx({"base64", "-"}, line);
  EXPECT_FALSE(run.timedOut);
  // A hundred megabytes cross two pipes and the decoder here; the bound is
  // for hanging, not for speed.
  EXPECT_LE(run.seconds, 10 * kAnswerBoundSeconds);
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.err.substr(0, 300);
}

TEST_F(HostileInputs, BrokenEventsThroughTheDriver) {
  // refused is about the event, not the tool: an event the driver can read is expected to get a
  // snapshot even if its text makes a tool fail, as in the regex case.
  struct Case {
    const char* name;
    std::string event;
    bool refused;
  };
  const std::string deepJson = repeated("[", 1'000'000) + repeated("]", 1'000'000);
  const Case kCases[] = {
      {"lone high surrogate", R"({"type":"edit","text":"base64 \ud800x","seq":1})", false},
      {"lone low surrogate pasted", R"({"type":"paste","text":"\udc00 \u0000 %ff"})", false},
      {"surrogates reversed", R"({"type":"edit","text":"json [\"\udc00\ud800\"]","seq":2})", false},
      {"NUL bytes escaped", R"({"type":"edit","text":"url a\u0000b","seq":3})", false},
      {"raw bytes that are not UTF-8", "{\"type\":\"edit\",\"text\":\"\xFF\xFE\xC3(\",\"seq\":4}",
       true},
      {"raw WTF-8 surrogate", "{\"type\":\"edit\",\"text\":\"\xED\xA0\x80\",\"seq\":5}", true},
      {"JSON a million deep", editEvent("json " + deepJson, 6), false},
      {"event a million deep", repeated("[", 1'000'000) + repeated("]", 1'000'000), true},
      {"regex that backtracks", editEvent("regex /(a+)+$/ " + std::string(40, 'a') + "b", 7),
       false},
      {"billion laughs", editEvent(billionLaughs(), 8), false},
  };
  // The hello takes answer 0 and each case then sends two events, so case i is answered at 1 + 2i
  // and its Enter at 2 + 2i. The bare million-deep event, case 7, is at 15 and 16.
  std::vector<std::string> events = {R"({"type":"hello"})"};
  for (const auto& c : kCases) {
    events.push_back(c.event);
    events.push_back(keyPress("Enter"));
  }
  events.push_back(editEvent("base64 still working", 100));
  events.push_back(keyPress("Enter"));
  const auto answers = headless(events);
  ASSERT_EQ(answers.size(), events.size());
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const auto* type = member(answers[1 + 2 * i], "type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->asString(), kCases[i].refused ? "error" : "snapshot");
    // The Enter after a refused event must still get a snapshot: one bad line may not end the
    // session.
    EXPECT_EQ(member(answers[2 + 2 * i], "type")->asString(), "snapshot");
  }
  const auto* shown = member(answers.back(), "shownResult");
  ASSERT_TRUE(shown != nullptr && shown->isObject());
  EXPECT_EQ(member(*shown, "output")->asString(), "c3RpbGwgd29ya2luZw==");
}

TEST_F(HostileInputs, DeepLinksWithControlsAndMegabytes) {
  struct Case {
    const char* name;
    std::vector<std::string> urls;
  };
  const std::string megabyte(1u << 20, 'A');
  // In the repeated "%2" each % is followed by one hex digit and then by another % or the end, so
  // no escape is ever complete.
  const Case kCases[] = {
      {"control characters", {"quorvix://base64/a\x01\x07\x1b[31mb\x7f"}},
      {"line breaks and tabs", {"quorvix://base64?q=a\r\nb\tc", "quorvix://\n\t "}},
      {"percent escapes of bytes that are not UTF-8", {"quorvix://url/%ff%fe%ed%a0%80"}},
      {"broken percent escapes", {"quorvix://url/%zz%", "quorvix://url/%"}},
      {"NUL escaped", {"quorvix://base64/a%00b"}},
      {"a megabyte of input", {"quorvix://base64?q=" + megabyte}},
      {"a megabyte of tool name", {"quorvix://" + megabyte + "/x"}},
      {"a megabyte of percent escapes", {"quorvix://url/" + repeated("%2", 500'000)}},
      {"not URLs at all", {"", "quorvix:", "://", "javascript:alert(1)", "quorvix://[::1"}},
      {"many at once", std::vector<std::string>(1000, "quorvix://base64/x")},
  };
  std::vector<std::string> events = {R"({"type":"hello"})"};
  for (const auto& c : kCases) {
    json::JsonArray list;
    for (const auto& url : c.urls) list.emplace_back(url);
    // The JSON writer escapes the line breaks some links hold; raw ones would split the event over
    // two input lines and upset the count of one answer per event.
    events.push_back(R"({"type":"deeplink","urls":)" + json::writeCompact(json::JsonValue(list)) +
                     "}");
    events.push_back(R"({"type":"advance","ms":1000})");
  }
  events.push_back(editEvent("base64 after", 1));
  events.push_back(keyPress("Enter"));
  const auto answers = headless(events);
  ASSERT_EQ(answers.size(), events.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // There are 23 answers: the hello, 20 for the ten cases and 2 at the end. Answer 20 gives
    // index 9, the last case; answer 21 would give 10, past the table.
    SCOPED_TRACE(i == 0 || i + 2 >= answers.size() ? "start or end" : kCases[(i - 1) / 2].name);
    EXPECT_EQ(member(answers[i], "type")->asString(), "snapshot");
  }
  EXPECT_EQ(member(*member(answers.back(), "shownResult"), "output")->asString(), "YWZ0ZXI=");
}

// A thousand aliases, the longest last: each line is still looked up and run
// in time.
TEST_F(HostileInputs, AThousandAliases) {
  std::string aliases;
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) aliases += ",";
    aliases += R"({"id":"id)" + std::to_string(i) + R"(","name":"a)" + std::to_string(i) +
               R"(","command":"json"})";
  }
  // The file is planted before any program has run in this data directory, so its folder is made
  // here.
  std::filesystem::create_directories(dataHome_.path() + "/ai.quorvix.mac");
  const std::string content = R"({"aliases":[)" + aliases + "]}";
  testing::writeFile(dataFileIn(dataHome_.path()), content);

  // a999 stands for json, so this pretty-prints [1]. The output of qx ends with a line feed, which
  // the driver's shownResult below does not have.
  const ChildRun last = qx({"a999 [1]"});
  EXPECT_LE(last.seconds, kAnswerBoundSeconds);
  EXPECT_EQ(last.exitCode, 0) << last.err;
  EXPECT_EQ(last.out, "[\n  1\n]\n");
  const ChildRun list = qx({"/aliases"});
  EXPECT_LE(list.seconds, kAnswerBoundSeconds);
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("a999"), std::string::npos);
  // The driver run below is a separate process and must pick b up from the data file: "b x" then
  // runs base64 on x.
  const ChildRun added = qx({"/alias b = base64"});
  EXPECT_LE(added.seconds, kAnswerBoundSeconds);
  EXPECT_EQ(added.exitCode, 0) << added.err;

  const auto answers = headless({R"({"type":"hello"})", editEvent("a500 [2]", 1), keyPress("Enter"),
                                 editEvent("b x", 2), keyPress("Enter")});
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(member(*member(answers[2], "shownResult"), "output")->asString(), "[\n  2\n]");
  EXPECT_EQ(member(*member(answers[4], "shownResult"), "output")->asString(), "eA==");
  // All thousand and the new one are still stored.
  const auto stored = json::readJson(testing::readFile(dataFileIn(dataHome_.path())));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(member(*stored, "aliases")->asArray().size(), 1001u);
}

}  // namespace
}  // namespace quorvix::hostile
