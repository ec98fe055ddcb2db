#include "tools/csv_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix::tools {
namespace {

constexpr std::size_t kNoLimit = SIZE_MAX;

struct Case {
  std::string_view input;
  std::string_view output;
  std::size_t rows;
};

// One row object in the pretty form, its members given as `"key": "value"`.
std::string row(std::initializer_list<std::string_view> members) {
  std::string text = "  {";
  bool first = true;
  for (const std::string_view member : members) {
    text += first ? "\n    " : ",\n    ";
    text += member;
    first = false;
  }
  return text + "\n  }";
}

std::string rows(std::initializer_list<std::string> objects) {
  std::string text = "[";
  bool first = true;
  for (const std::string& object : objects) {
    text += first ? "\n" : ",\n";
    text += object;
    first = false;
  }
  return text + "\n]";
}

TEST(CsvToJson, CutsLinesAtFeedsAndCellsAtEveryComma) {
  const std::string kExpected[] = {
      rows(
          {row({R"("name": "Al")", R"("age": "30")"}), row({R"("name": "Bo")", R"("age": "25")"})}),
      // Array-index headers come first in every row.
      rows({row({R"("2024": "x")", R"("name": "Al")"})}),
      // Cells trimmed, then one double quote off each end; single quotes stay.
      rows({row({R"("a b": "x")", R"("c": "'y'")", R"("d\"": "z\"")"})}),
      // Quotes do not protect commas, and doubled quotes stay doubled.
      rows({row({R"("q": "a")", R"("r": "b")"}), row({R"("q": "say \"\"hi\"")", R"("r": "")"})}),
      // A short line gives empty strings; extra cells are dropped.
      rows({row({R"("a": "1")", R"("b": "")", R"("c": "")"}),
            row({R"("a": "1")", R"("b": "2")", R"("c": "3")"})}),
      // A repeated header keeps its first place and takes the later column.
      rows({row({R"("k": "3")", R"("j": "2")"})}),
      // Empty lines go; a line of blanks stays, as a row of empty strings.
      rows({row({R"("a": "")"}), row({R"("a": "1")"})}),
      // With carriage returns, an empty line still holds one and stays.
      rows({row({R"("a": "1")", R"("b": "2")"}), row({R"("a": "")", R"("b": "")"}),
            row({R"("a": "3")", R"("b": "4")"})}),
      // Every trimmable blank goes; escapes are written as JSON needs them.
      rows({row({"\"x\": \"caf\u00e9\"", R"("tab\there": "\u0001")"})}),
      rows({row({R"("": "")"})}),
  };
  const std::string_view kInputs[] = {
      "name,age\nAl,30\nBo,25",
      "name,2024\nAl,x",
      " a b ,\"c\", \"d\"\"\n\"x,'y',\"z\"\"",
      "q,r\n\"a,b\"\nsay \"\"hi\"\"",
      "a,b,c\n1\n1,2,3,4,5",
      "k,j,k\n1,2,3",
      "a\n\n   \n\n1\n",
      "a,b\r\n1,2\r\n\r\n3,4\r\n",
      "\u00a0x\u3000,\"tab\there\"\ncaf\u00e9\u2028,\u0001",
      ",\n,",
  };
  const std::size_t kRows[] = {2, 1, 1, 2, 2, 1, 2, 3, 1, 1};
  for (std::size_t i = 0; i < std::size(kInputs); ++i) {
    SCOPED_TRACE(kInputs[i]);
    const auto result = csvToJson(kInputs[i], kNoLimit);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->text, kExpected[i]);
    EXPECT_EQ(result->rows, kRows[i]);
  }
}

TEST(CsvToJson, NeedsAHeaderAndARow) {
  // The first: a view without any data, as a bare tool name hands its tool.
  const std::string_view kInputs[] = {std::string_view(), "", "a,b", "\n\na,b\n\n", "\n"};
  for (const std::string_view input : kInputs) {
    SCOPED_TRACE(input);
    const auto result = csvToJson(input, kNoLimit);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "Need CSV with header row + data rows");
  }
}

TEST(JsonToCsv, WritesAnUnquotedHeaderAndQuotedCells) {
  const Case kCases[] = {
      {R"([{"a":1,"b":"x"},{"a":2}])", "a,b\n\"1\",\"x\"\n\"2\",\"\"", 2},
      // Members only later elements have are not written; order is the
      // first element's member order.
      {R"([{"b":1,"2":2,"a":3},{"a":"A","c":"C","2":"two"}])",
       "2,b,a\n\"2\",\"1\",\"3\"\n\"two\",\"\",\"A\"", 2},
      // Scalars as their plain text, null and missing as empty cells, quotes
      // doubled, escapes decoded; the header is never quoted or escaped.
      {R"([{"n":1.0,"t":true,"z":null,"s":"say \"hi\"","e":"\u00e9\n","big":1e21,"k,\"q\"":0}])",
       "n,t,z,s,e,big,k,\"q\"\n\"1\",\"true\",\"\",\"say \"\"hi\"\"\",\"\u00e9\n\",\"1e+21\",\"0\"",
       1},
      // Objects and arrays in cells as their compact JSON, in member order.
      {R"([{"o":{"b":1,"1":[2, {"x":"\"q\""}]},"e":{}}])",
       "o,e\n\"{\"\"1\"\":[2,{\"\"x\"\":\"\"\\\"\"q\\\"\"\"\"}],\"\"b\"\":1}\",\"{}\"", 1},
      // An array element is keyed by its indices; scalar elements have no
      // members.
      {R"([["x","y"],{"1":"one"},[true],7,null])",
       "0,1\n\"x\",\"y\"\n\"\",\"one\"\n\"true\",\"\"\n\"\",\"\"\n\"\",\"\"", 5},
      // A repeated key keeps its first place with its last value.
      {R"([{"a":1,"b":2,"a":3}])", "a,b\n\"3\",\"2\"", 1},
      {R"([{}])", "\n", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const auto result = jsonToCsv(c.input, kNoLimit);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->text, c.output);
    EXPECT_EQ(result->rows, c.rows);
  }
}

TEST(JsonToCsv, LooksUpCellsInWideElementsOfAnyOrder) {
  std::string first = "{";
  std::string reversed = "{";
  std::string header;
  std::string cells;
  std::string reversedCells;
  for (int i = 0; i < 40; ++i) {
    const std::string key = "k" + std::to_string(i);
    if (i > 0) {
      first += ',';
      header += ',';
      cells += ',';
    }
    first += "\"" + key + "\":" + std::to_string(i);
    header += key;
    cells += "\"" + std::to_string(i) + "\"";
  }
  for (int i = 39; i >= 0; --i) {
    if (i < 39) reversed += ',';
    reversed += "\"k" + std::to_string(i) + "\":\"r" + std::to_string(i) + "\"";
  }
  for (int i = 0; i < 40; ++i) reversedCells += (i > 0 ? ",\"r" : "\"r") + std::to_string(i) + "\"";
  const auto result = jsonToCsv("[" + first + "}," + reversed + "}]", kNoLimit);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->text, header + "\n" + cells + "\n" + reversedCells);
}

TEST(JsonToCsv, FailsOnTextThatIsNotAnArrayOfObjects) {
  struct Failure {
    std::string_view input;
    std::string_view error;
  };
  const Failure kFailures[] = {
      {"[", "Invalid JSON: Unexpected end of input"},
      {"[{\"a\":1},", "Invalid JSON: Unexpected end of input"},
      {"[{\"a\":1}] x", "Invalid JSON: Unexpected character 'x' at line 1, column 11"},
      // The reader's faults come first, even after a scalar first element.
      {"[1, {]", "Invalid JSON: Unexpected character ']' at line 1, column 6"},
      {"[]", "Need a JSON array of objects"},
      {"[ \n ]", "Need a JSON array of objects"},
      {"[1, {\"a\":1}]", "Need a JSON array of objects"},
      {"[\"ab\"]", "Need a JSON array of objects"},
  };
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.input);
    const auto result = jsonToCsv(f.input, kNoLimit);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), f.error);
  }
}

TEST(CsvJson, StopsAtItsOutputLimit) {
  // A wide header over short rows: every row gets every column.
  std::string csv;
  std::string json = "[";
  for (int i = 0; i < 1000; ++i) csv += (i > 0 ? ",c" : "c") + std::to_string(i);
  for (int i = 0; i < 1000; ++i) csv += "\nx";
  for (int i = 0; i < 1000; ++i) json += (i > 0 ? ",\"c" : "{\"c") + std::to_string(i) + "\":1";
  json += "}";
  for (int i = 0; i < 100000; ++i) json += ",{}";
  const std::size_t limit = 1 << 20;
  const auto rows = csvToJson(csv, limit);
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error(), "Output too large: more than 1 MB");
  const auto cells = jsonToCsv(json + "]", limit);
  ASSERT_FALSE(cells.has_value());
  EXPECT_EQ(cells.error(), "Output too large: more than 1 MB");
  // The reader's faults come first.
  const auto broken = jsonToCsv(json + ",]", limit);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Invalid JSON: ")) << broken.error();
}

TEST(CsvJsonSize, ConvertsAHundredMegabytesBothWays) {
  std::string csv = "id,name,city,score\n";
  csv.reserve(101 << 20);
  std::size_t lines = 0;
  while (csv.size() < (100u << 20)) {
    csv += std::to_string(lines) + ",\"Al\", Z\u00fcrich ,12.5\n";
    ++lines;
  }
  const auto json = csvToJson(csv, kNoLimit);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->rows, lines);
  const auto back = jsonToCsv(json->text, kNoLimit);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->rows, lines);
  EXPECT_TRUE(back->text.ends_with("\"Al\",\"Z\u00fcrich\",\"12.5\""));
}

}  // namespace
}  // namespace quorvix::tools
