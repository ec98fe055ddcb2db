/*
 * Tests the YAML/JSON, CSV/JSON and XML/JSON tools in two ways: against tables of expected
 * results, and by comparison with a JavaScript implementation run under node. The table tests hand
 * an execute function and a list of cases to the fixture's helpers, which run each input in one
 * shared environment and compare what comes back. The comparison tests build random texts from
 * fixed seeds, send the whole batch to node as a JSON array, then run the same texts here and
 * match the answers by index. XML has tables alone, plus a check of the function that decides
 * whether a text looks like XML.
 */
#include "tools/converters.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/no_random.h"
#include "support/node_oracle.h"

namespace quorvix::tools {
namespace {

// The tools share one function signature, so a single pair of table helpers serves them all; a
// test names the tool by passing its execute function.
class ConvertersTest : public ::testing::Test {
 protected:
  using Execute = ToolResult (*)(std::string_view, const ToolEnv&);

  // The text members are views, so whatever they point to must outlive the helper call. String
  // literals do.
  struct Case {
    std::string_view input;
    std::string_view output;
    Meta meta;
  };

  // Success demands more than the right text: the copy value must be present and equal to the
  // output, and the meta must match exactly, so a tool without meta needs an empty one in its
  // case.
  void expectCases(Execute execute, std::span<const Case> cases) {
    for (const Case& c : cases) {
      // The checks below sit in a loop shared by many tests, so a failure's line alone would not
      // tell which input caused it.
      SCOPED_TRACE(c.input);
      const ToolResult result = execute(c.input, env_);
      // A fatal check returns from this helper, not from the test: the remaining cases are
      // skipped, but the test body carries on after the call.
      ASSERT_TRUE(result.success) << result.error;
      EXPECT_EQ(result.output.view(), c.output);
      // This has to be fatal, because the next line dereferences the value.
      ASSERT_TRUE(result.copyValue.has_value());
      EXPECT_EQ(result.copyValue->view(), c.output);
      EXPECT_EQ(result.meta, c.meta);
    }
  }

  struct Failure {
    std::string_view input;
    std::string_view error;
  };

  // A failed conversion must leave output and meta empty, with the error text as its whole
  // message. Nothing here is dereferenced, so all checks are non-fatal and one bad case does not
  // hide the later ones.
  void expectFailures(Execute execute, std::span<const Failure> failures) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(f.input);
      const ToolResult result = execute(f.input, env_);
      EXPECT_FALSE(result.success);
      EXPECT_TRUE(result.output.empty());
      EXPECT_EQ(result.error, f.error);
      EXPECT_TRUE(result.meta.empty());
    }
  }

  platform::FixedClock clock_{0};
  NoRandom random_;
  // Built from the two members above, and members are initialised in declaration order, so this
  // one has to stay after them.
  ToolEnv env_{clock_, random_};
};

const Meta kYamlToJson = {{"direction", "YAML \u2192 JSON"}};
const Meta kJsonToYaml = {{"direction", "JSON \u2192 YAML"}};

// The row count is passed as text because the meta holds it as text. It counts data rows without
// the header: "name,age\nAl,30\nBo,25" gives "2".
Meta csvMeta(std::string_view direction, std::string_view rows) {
  return {{"direction", std::string(direction)}, {"rows", std::string(rows)}};
}

TEST_F(ConvertersTest, YamlJsonChoosesItsDirectionFromTheInput) {
  // Plain YAML scalars get JSON types (1.2, true, null) and quoted ones lose their quotes. For
  // "[a: 1]" the JSON reading fails, and the YAML reading then splits at the colon, giving the key
  // "[a" and the string "1]".
  const Case kCases[] = {
      {"name: App\nversion: 1.2\nenabled: true\ncount: 10\nempty: null\nquoted: \"x\"",
       "{\n  \"name\": \"App\",\n  \"version\": 1.2,\n  \"enabled\": true,\n  \"count\": 10,\n"
       "  \"empty\": null,\n  \"quoted\": \"x\"\n}",
       kYamlToJson},
      {"db:\n  host: localhost\n  port: 5432",
       "{\n  \"db\": {\n    \"host\": \"localhost\",\n    \"port\": 5432\n  }\n}", kYamlToJson},
      {R"({"a":1,"b":[1,2],"m":{"d":null},"e":[]})", "a: 1\nb:\n  - 1\n  - 2\nm:\n  d: null\ne:\n",
       kJsonToYaml},
      {R"([{"a":1,"b":"x"},{"a":2}])", "- \n  a: 1\n  b: x\n- \n  a: 2", kJsonToYaml},
      {"[1, null, \"s\"]", "- 1\n- null\n- s", kJsonToYaml},
      // Brackets of either kind at either end make the input a JSON candidate.
      {"  [1]  ", "- 1", kJsonToYaml},
      {"{}", "", kJsonToYaml},
      // Bracketed text that is not JSON is read as YAML; it says nothing.
      {"{bad}", "{}", kYamlToJson},
      {"[a: 1]", "{\n  \"[a\": \"1]\"\n}", kYamlToJson},
      {"", "{}", kYamlToJson},
      {"- a\n- b", "{}", kYamlToJson},  // no key owns the items
  };
  expectCases(yamlJsonExecute, kCases);
}

TEST_F(ConvertersTest, CsvJsonChoosesItsDirectionFromTheInput) {
  // CSV cells stay strings, so 30 becomes "30", unlike a number in YAML. In the other direction a
  // missing member and a null both become an empty quoted cell. The header 2024 moves ahead of
  // name because JavaScript objects list array-index keys first.
  const Case kCases[] = {
      {"name,age\nAl,30\nBo,25",
       "[\n  {\n    \"name\": \"Al\",\n    \"age\": \"30\"\n  },\n  {\n    \"name\": \"Bo\",\n"
       "    \"age\": \"25\"\n  }\n]",
       csvMeta("CSV \u2192 JSON", "2")},
      {"name,2024\nAl,x", "[\n  {\n    \"2024\": \"x\",\n    \"name\": \"Al\"\n  }\n]",
       csvMeta("CSV \u2192 JSON", "1")},
      {R"([{"a":1,"b":"x"},{"a":2}])", "a,b\n\"1\",\"x\"\n\"2\",\"\"",
       csvMeta("JSON \u2192 CSV", "2")},
      {"\n [{\"a\":null}] \n", "a\n\"\"", csvMeta("JSON \u2192 CSV", "1")},
  };
  expectCases(csvJsonExecute, kCases);
}

TEST_F(ConvertersTest, CsvJsonFailures) {
  // Empty lines are dropped before the lines are counted, so "\n\nname,age\n\n" is still a lone
  // header. The last three inputs are valid JSON and fail on their content instead: no elements,
  // or a first element that is not an object.
  const Failure kFailures[] = {
      {"name,age", "Need CSV with header row + data rows"},
      {"\n\nname,age\n\n", "Need CSV with header row + data rows"},
      {"", "Need CSV with header row + data rows"},
      // Text that begins with "[" is never read as CSV.
      {"[a,b\n1,2", "Invalid JSON: Unexpected character 'a' at line 1, column 2"},
      {"[1,", "Invalid JSON: Unexpected end of input"},
      {"[]", "Need a JSON array of objects"},
      {"[1, 2]", "Need a JSON array of objects"},
      {"[null]", "Need a JSON array of objects"},
  };
  expectFailures(csvJsonExecute, kFailures);
}

TEST_F(ConvertersTest, XmlJsonConvertsTheDocumentElement) {
  // The root's own name does not appear in the result. Attributes become members with "@" before
  // the name, and repeated child elements are gathered in an array. An empty element depends on
  // its place: the root <r/> gives {}, the child <note/> gives "".
  const Case kCases[] = {
      {"<user id=\"7\"><name>Al</name><tag>a</tag><tag>b</tag><note/></user>",
       "{\n  \"@id\": \"7\",\n  \"name\": \"Al\",\n  \"tag\": [\n    \"a\",\n    \"b\"\n  ],\n"
       "  \"note\": \"\"\n}",
       {}},
      {"  <?xml version=\"1.0\"?>\n<r>only text</r>\n", "\"only text\"", {}},
      {"<r a=\"1\" b=\"2\"/>", "{\n  \"@a\": \"1\",\n  \"@b\": \"2\"\n}", {}},
      {"<r/>", "{}", {}},
  };
  expectCases(xmlJsonExecute, kCases);
}

TEST_F(ConvertersTest, XmlJsonFailures) {
  // The input with a NUL states its length, 3 + 1 + 4 = 8 bytes, because a view made from the bare
  // literal would end at the NUL and test "<a>" instead.
  const Failure kFailures[] = {
      {"<a><b></a>", "XML parse error: mismatched tag at line 1, column 9"},
      {"", "XML parse error: no element found at line 1, column 1"},
      {"<p:a/>", "XML parse error: unbound prefix at line 1, column 1"},
      {std::string_view("<a>\0</a>", 8),
       "XML parse error: not well-formed (invalid token) at line 1, column 4"},
  };
  expectFailures(xmlJsonExecute, kFailures);

  // A document the parser takes but the conversion does not.
  std::string deep;
  // One level more than the 1000 allowed. Each tag is closed again so that the text is well-formed
  // and the depth alone can make it fail.
  for (int i = 0; i < 1001; ++i) deep += "<a>";
  for (int i = 0; i < 1001; ++i) deep += "</a>";
  const Failure kTooDeep[] = {{deep, "XML error: elements nested deeper than 1000 levels"}};
  expectFailures(xmlJsonExecute, kTooDeep);
}

TEST_F(ConvertersTest, XmlParseErrorsAreCutToAHundredUtf16Units) {
  // An unbound prefix far along a long line: the position makes the text long.
  std::string input = "<a>";
  // Each piece is 8 characters but 9 bytes. With the 3 of "<a>", 3 + 20 * 8 = 163 characters
  // precede the bad tag, hence column 164; counting bytes would give 184.
  for (int i = 0; i < 20; ++i) input += "<b>\u00e9</b>";
  input += "<x:y/></a>";
  const ToolResult result = xmlJsonExecute(input, env_);
  ASSERT_FALSE(result.success);
  EXPECT_EQ(result.error, "XML parse error: unbound prefix at line 1, column 164");

  // expat's longest words, far down the document: 102 units in all.
  const ToolResult cut =
      xmlJsonExecute("<r>" + std::string(999, '\n') + "  <a xmlns:xml=\"urn:other\"/></r>", env_);
  EXPECT_EQ(cut.error,
            "XML parse error: reserved prefix (xml) must not be undeclared or bound to another "
            "namespace name at line 1000, column");
}

// ---- against the JavaScript rendition ---------------------------------------------
//
// bench/converters_peer.js does the yamljson and csvjson conversions plainly
// in JavaScript, holding objects in JavaScript's own member order and
// writing JSON with JSON.stringify. It runs here on many inputs in one node
// process.

struct PeerAnswer {
  bool success = false;
  std::string text;  // the output, or the error

  friend bool operator==(const PeerAnswer&, const PeerAnswer&) = default;
};

// `tool` is "yamljson" or "csvjson"; the inputs must be well-formed UTF-8.
std::vector<PeerAnswer> runConverterPeer(std::string_view tool,
                                         const std::vector<std::string>& inputs) {
  // The inputs travel as one JSON array on standard input, so line feeds, quotes and control
  // characters in them need no further escaping.
  std::string request = "[";
  for (const std::string& input : inputs) {
    // The size exceeds 1 as soon as one input is written, even an empty one, since that still adds
    // its two quotes. "" and "a" give ["","a"].
    if (request.size() > 1) request += ',';
    json::appendJsonString(request, input);
  }
  request += ']';
  std::string script = "const peer = require(";
  // A JSON string is also a valid JavaScript literal, so a path containing quotes or backslashes
  // still yields a correct script.
  json::appendJsonString(script, QUORVIX_SOURCE_DIR "/bench/converters_peer.js");
  script += ");\nconst tool = peer[";
  json::appendJsonString(script, tool);
  // A peer.Failure is a normal answer, the refusal of an input. Any other exception is thrown
  // again, so that a bug in the script is not taken for a refusal.
  script += R"(];
const inputs = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const answers = inputs.map((input) => {
  try {
    return [true, tool(input)];
  } catch (e) {
    if (!(e instanceof peer.Failure)) throw e;
    return [false, e.message];
  }
});
process.stdout.write(JSON.stringify(answers));
)";
  const auto answers = json::readJson(quorvix::testing::runNodeRaw(script, request));
  std::vector<PeerAnswer> result;
  if (!answers || !answers->isArray()) {
    ADD_FAILURE() << "the peer gave no answers";
    // Callers index the answers by input, so the result has one entry per input even when node
    // gave nothing usable.
    result.resize(inputs.size());
    return result;
  }
  for (const json::JsonValue& answer : answers->asArray()) {
    result.push_back({answer.asArray()[0].asBool(), answer.asArray()[1].asString()});
  }
  // Non-fatal because gtest's fatal checks need a function returning void. The resize below then
  // fills missing answers with empty failures and keeps the indices in step.
  EXPECT_EQ(result.size(), inputs.size());
  result.resize(inputs.size());
  return result;
}

// Short texts built from the pieces that the rules single out.
std::string randomYaml(std::mt19937& random) {
  // The empty indent is listed twice to be drawn twice as often, 2 times in 8, so that many lines
  // sit at the top level.
  static const std::vector<std::string_view> kIndents = {"",   "",  "  ",     "    ",
                                                         "\t", " ", "\u00a0", "      "};
  // 4294967294 is the largest JavaScript array index. 4294967295 and "01" are not indices, so they
  // keep their insertion order while 0, 1, 2 and 10 move to the front in numeric order.
  static const std::vector<std::string_view> kKeys = {
      "a", "b", "c", "1", "2", "10", "0", "01", "4294967294", "4294967295", "'q'", "k y", ""};
  static const std::vector<std::string_view> kValues = {"",
                                                        "",
                                                        "|",
                                                        ">",
                                                        "true",
                                                        "null",
                                                        "False",
                                                        "1",
                                                        "-0",
                                                        "007",
                                                        "1.50",
                                                        "-2.25",
                                                        "1e3",
                                                        "x # y",
                                                        "\"quoted\"",
                                                        "'single'",
                                                        "\"",
                                                        "12:30",
                                                        std::string_view("9999999999999999999999"),
                                                        "[a, b]",
                                                        "caf\u00e9",
                                                        "a\"b"};
  const auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
  std::string text;
  const int lines = 1 + static_cast<int>(random() % 12);
  for (int i = 0; i < lines; ++i) {
    text += pick(kIndents);
    // Out of 8 draws, 2 give a list item, 1 a comment or a line without a colon, and 5 a key with
    // a value.
    switch (random() % 8) {
      case 0:
      case 1:
        text += "- ";
        text += pick(kValues);
        break;
      case 2:
        text += random() % 2 ? "# comment" : "no colon";
        break;
      default:
        text += pick(kKeys);
        // One time in four the value touches the colon, as in "a:1".
        text += random() % 4 ? ": " : ":";
        text += pick(kValues);
        break;
    }
    text += random() % 6 ? "\n" : "\r\n";
  }
  return text;
}

// Each nested call lowers the depth by one, and at 0 a scalar is returned, so recursion ends.
// Above that, one draw in three is a scalar and the rest are objects or arrays of 0 to 3 entries.
std::string randomJson(std::mt19937& random, int depth) {
  // Several numbers change their spelling in JavaScript: 1.0 becomes 1, 1e21 becomes 1e+21, -0
  // prints as 0, and 1e400 overflows to Infinity. Strings such as "a: b" and "- c" look like YAML
  // once unquoted.
  static const std::vector<std::string_view> kScalars = {"null",
                                                         "true",
                                                         "false",
                                                         "0",
                                                         "-0",
                                                         "1.0",
                                                         "1e21",
                                                         "1e-7",
                                                         "0.1",
                                                         "-12.5e3",
                                                         "1e400",
                                                         "\"\"",
                                                         "\"x\"",
                                                         "\"two\\nlines\"",
                                                         "\"\\u00e9\\ud83d\\ude00\"",
                                                         "\"q\\\"uote\"",
                                                         "\"a: b\"",
                                                         "\"- c\""};
  static const std::vector<std::string_view> kKeys = {
      "\"a\"", "\"b\"", "\"1\"", "\"2\"", "\"10\"", "\"\\u0061\"", "\"k y\"", "\"01\"", "\"\""};
  // Returns a std::string, not a view, because the key is joined to ":" with +.
  const auto pick = [&random](const auto& list) {
    return std::string(list[random() % list.size()]);
  };
  if (depth == 0 || random() % 3 == 0) return pick(kScalars);
  const bool isObject = random() % 2 == 0;
  std::string text = isObject ? "{" : "[";
  const int entries = static_cast<int>(random() % 4);
  for (int i = 0; i < entries; ++i) {
    if (i > 0) text += ',';
    if (isObject) text += pick(kKeys) + ":";
    text += randomJson(random, depth - 1);
  }
  return text + (isObject ? "}" : "]");
}

// CSV-like lines of cells that the cutting and cleaning single out.
std::string randomCsv(std::mt19937& random) {
  static const std::vector<std::string_view> kCells = {"a",
                                                       "b",
                                                       "1",
                                                       "2",
                                                       "10",
                                                       "",
                                                       " padded ",
                                                       "\"quoted\"",
                                                       "\"half",
                                                       "half\"",
                                                       "'single'",
                                                       "\"\"",
                                                       "\"",
                                                       "say \"\"hi\"\"",
                                                       "\u00a0nb\u3000",
                                                       "caf\u00e9",
                                                       "x\r",
                                                       "4294967295"};
  const auto pick = [&random](const auto& list) { return list[random() % list.size()]; };
  std::string text;
  // 0 to 5 lines, so empty texts and lone headers occur and the error path is compared too.
  const int lines = static_cast<int>(random() % 6);
  for (int i = 0; i < lines; ++i) {
    // Drawn anew for each line, so rows come out both shorter and longer than their header.
    const int cells = 1 + static_cast<int>(random() % 4);
    for (int j = 0; j < cells; ++j) {
      if (j > 0) text += ',';
      text += pick(kCells);
    }
    // One line in five is followed by an empty one.
    text += random() % 5 ? "\n" : "\n\n";
  }
  return text;
}

class ConverterPeerTest : public ConvertersTest {
 protected:
  // Node runs once for the whole batch, since starting a process per input would be slow. Answer i
  // belongs to input i.
  void expectAgreement(std::string_view tool, Execute execute,
                       const std::vector<std::string>& inputs) {
    const auto answers = runConverterPeer(tool, inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(inputs[i]);
      const ToolResult result = execute(inputs[i], env_);
      EXPECT_EQ(result.success, answers[i].success);
      // A view into result or its parts, so result must stay alive until the comparisons are done.
      const std::string_view ours = result.success ? result.output.view() : result.error;
      // For malformed JSON the common prefix is enough. Other texts, including the remaining error
      // messages, must match exactly.
      if (answers[i].text.starts_with("Invalid JSON: ")) {
        EXPECT_TRUE(ours.starts_with("Invalid JSON: ")) << ours;  // the readers' words differ
      } else {
        EXPECT_EQ(ours, answers[i].text);
      }
    }
  }
};

TEST_F(ConverterPeerTest, YamlJsonAgreesWithTheJavaScriptRendition) {
  // The standard fixes the sequence mt19937 gives for a seed, and the generators take plain
  // remainders instead of library distributions, so a failing input comes back on the next run.
  std::mt19937 random(20240701);
  std::vector<std::string> inputs;
  for (int i = 0; i < 400; ++i) inputs.push_back(randomYaml(random));
  // About a third of these are bare scalars without brackets, so they also exercise the YAML
  // reading with JSON-like text.
  for (int i = 0; i < 400; ++i) inputs.push_back(randomJson(random, 4));
  expectAgreement("yamljson", yamlJsonExecute, inputs);
}

TEST_F(ConverterPeerTest, CsvJsonAgreesWithTheJavaScriptRendition) {
  std::mt19937 random(20240702);
  std::vector<std::string> inputs;
  for (int i = 0; i < 400; ++i) inputs.push_back(randomCsv(random));
  // Arrays of objects and arrays, with members missing, repeated or in
  // array-index order, and cells of every kind.
  for (int i = 0; i < 400; ++i) {
    std::string text = "[";
    const int rows = static_cast<int>(random() % 4);
    for (int row = 0; row < rows; ++row) {
      if (row > 0) text += ',';
      text += randomJson(random, 3);
      // A scalar element is followed by an extra object, so {"a":1} can turn up behind a leading
      // 1. "[1,{"a":1}]" covers the refusal of a scalar first element, and later scalars become
      // rows without members.
      if (text.back() != '}' && text.back() != ']') text += ",{\"a\":1}";
    }
    inputs.push_back(text + "]");
  }
  expectAgreement("csvjson", csvJsonExecute, inputs);
}

TEST(XmlJsonDetect, ClaimsXmlDeclarationsAndTags) {
  struct Case {
    std::string_view text;
    bool claimed;
  };
  // The start of the text decides: after leading white space comes "<?xml" or "<" with an ASCII
  // letter. "<A" is therefore claimed though its tag never closes, while "a<b>" is not, because
  // its tag comes too late.
  const Case kCases[] = {
      {"<?xml version=\"1.0\"?><a/>", true},
      {"  \n<root>", true},
      {"<A", true},
      {"<?xml", true},
      {"<1a>", false},
      {"< a>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<", false},
      {"", false},
      {"<\u00e9>", false},
      {"a<b>", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xmlJsonDetect(c.text), c.claimed);
  }
}

}  // namespace
}  // namespace quorvix::tools
