/*
 * Holds the table of tools and answers lookups over it: by exact id, by a detector that accepts
 * the text, and by a scored search term. The table is built on first use and not changed after, so
 * the pointers and the span handed out stay valid until statics are destroyed at exit. Its order
 * carries meaning: detection takes the first row that accepts, and search keeps row order between
 * equal scores. Lower-cased copies of names and descriptions sit in a second list that shares the
 * table's indexes.
 */
#include "engine/tool_registry.h"

#include <algorithm>

#include "text/lower_case.h"
#include "tools/converters.h"
#include "tools/curl.h"
#include "tools/encoders.h"
#include "tools/generators.h"
#include "tools/json_tools.h"
#include "tools/jwt.h"
#include "tools/markdown.h"
#include "tools/sql_formatter.h"
#include "tools/text_tools.h"
#include "tools/time_tools.h"
#include "tools/url_parse_tool.h"

namespace quorvix::engine {

namespace {

using tools::Category;
using tools::ToolEnv;
using tools::ToolResult;

// Explanations that depend on nothing but their input.
template <std::optional<std::string> (*explain)(std::string_view)>
std::optional<std::string> pure(std::string_view input, const ToolEnv& /*env*/) {
  // The explainer is a template argument, so each use in the table is a plain function with
  // nothing captured; it only adapts a one-argument explainer to the signature that also takes the
  // environment.
  return explain(input);
}

const std::vector<Tool>& table() {
  // Ids and keywords must be written in lower case, since search compares them as they stand with
  // a lower-cased term. Moving a row can change which tool a pasted text goes to. A row without a
  // detector, such as hash, is reached by id, alias or search but not by content.
  static const std::vector<Tool> kTools = {
      {"jwt", "JWT Decoder", "Decode and inspect JWT tokens",
       {"jwt", "token", "decode", "bearer", "auth"}, Category::Security, tools::jwtExecute,
       tools::jwtDetect, tools::jwtExplain},
      {"base64", "Base64 Encode/Decode", "Encode or decode Base64 strings",
       {"base64", "encode", "decode", "b64"}, Category::Encoding, tools::base64Execute,
       tools::base64Detect, pure<tools::base64Explain>, tools::base64Write},
      {"json", "JSON Formatter", "Format, validate, and minify JSON",
       {"json", "format", "validate", "prettify", "minify"}, Category::Formatting,
       tools::jsonExecute, tools::jsonDetect, pure<tools::jsonExplain>},
      {"epoch", "Epoch Converter", "Convert timestamps ↔ dates, auto-detect format",
       {"epoch", "timestamp", "unix", "time", "date", "now", "iso", "utc"}, Category::Time,
       tools::epochExecute, tools::epochDetect},
      {"url", "URL Encode/Decode", "Encode or decode URL components",
       {"url", "encode", "decode", "percent", "uri", "query"}, Category::Encoding,
       tools::urlExecute, tools::urlDetect},
      {"regex", "Regex Tester", "Test regex patterns against text",
       {"regex", "regexp", "pattern", "match", "test"}, Category::Formatting,
       tools::regexExecute, tools::regexDetect, pure<tools::regexExplain>},
      {"hash", "Hash Generator", "Generate MD5, SHA-1, SHA-256, SHA-512 hashes",
       {"hash", "sha", "sha256", "sha512", "sha1", "md5", "checksum"}, Category::Security,
       tools::hashExecute},
      {"yamljson", "YAML ↔ JSON", "Convert between YAML and JSON",
       {"yaml", "json", "convert", "yml", "config"}, Category::Encoding,
       tools::yamlJsonExecute},
      {"curl-fetch", "cURL → Fetch", "Convert cURL commands to fetch",
       {"curl", "fetch", "convert", "request", "http"}, Category::Utilities,
       tools::curlFetchExecute, tools::curlFetchDetect},
      {"curl-axios", "cURL → Axios", "Convert cURL commands to Axios",
       {"curl", "axios", "convert", "request", "http"}, Category::Utilities,
       tools::curlAxiosExecute},
      {"uuid", "UUID Generator", "Generate UUIDv4 values",
       {"uuid", "guid", "generate", "id", "unique"}, Category::Utilities, tools::uuidExecute,
       tools::uuidDetect},
      {"html-escape", "HTML Escape/Unescape", "Escape or unescape HTML entities",
       {"html", "escape", "unescape", "entity", "entities", "xss"}, Category::Encoding,
       tools::htmlEscapeExecute},
      {"sql", "SQL Formatter", "Format SQL queries",
       {"sql", "format", "query", "select", "insert", "database"}, Category::Formatting,
       tools::sqlExecute},
      {"cron", "Cron Parser", "Parse and explain cron expressions",
       {"cron", "schedule", "crontab", "job", "timer"}, Category::Time, tools::cronExecute,
       tools::cronDetect, pure<tools::cronExplain>},
      {"diff", "Diff Checker", "Compare two texts and show differences",
       {"diff", "compare", "difference", "changes"}, Category::Formatting,
       tools::diffExecute},
      {"color", "Color Converter", "Convert between HEX, RGB, and HSL",
       {"color", "hex", "rgb", "hsl", "convert", "css"}, Category::Utilities, tools::colorExecute,
       tools::colorDetect},
      {"jsondiff", "JSON Diff", "Compare two JSON objects and show differences",
       {"json", "diff", "compare", "changes", "delta"}, Category::Formatting,
       tools::jsonDiffExecute},
      {"jwtgen", "JWT Generator", "Generate test JWT tokens with HS256",
       {"jwt", "generate", "token", "create", "sign", "hs256"}, Category::Security,
       tools::jwtGenExecute},
      {"timezone", "Timezone Converter", "Compare time across timezones",
       {"timezone", "tz", "convert", "utc", "pst", "est", "time", "zone"}, Category::Time,
       tools::timezoneExecute},
      {"csvjson", "CSV ↔ JSON", "Convert between CSV and JSON",
       {"csv", "json", "convert", "table", "data", "spreadsheet"}, Category::Encoding,
       tools::csvJsonExecute},
      {"xmljson", "XML → JSON", "Convert XML to JSON",
       {"xml", "json", "convert", "parse", "soap"}, Category::Encoding,
       tools::xmlJsonExecute, tools::xmlJsonDetect},
      {"markdown", "Markdown Preview", "Preview rendered Markdown",
       {"markdown", "md", "preview", "render", "readme"}, Category::Formatting,
       tools::markdownExecute},
      {"urlparse", "URL Parser", "Break a URL into components",
       {"url", "parse", "query", "params", "host", "path", "protocol"}, Category::Utilities,
       tools::urlParseExecute, tools::urlParseDetect},
  };
  return kTools;
}

// Names and descriptions lower-cased once; search compares against these on
// every keystroke.
struct LowerTexts {
  std::string name;
  std::string description;
};

const std::vector<LowerTexts>& lowerTexts() {
  static const std::vector<LowerTexts> kTexts = [] {
    std::vector<LowerTexts> texts;
    // Walks the table in order, one entry a row, because searchScore reads both lists with the
    // same index.
    for (const Tool& tool : table()) {
      texts.push_back({text::toLowerCase(tool.name), text::toLowerCase(tool.description)});
    }
    return texts;
  }();
  return kTexts;
}

// In bytes, and it must be no less than the longest lower-cased id, name, keyword or description
// above; a longer one could be missed by a term that spells it out.
constexpr std::size_t kLongestSearchedText = 64;

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Gives the score of the strongest rule that holds, so the tests must run from high to low. `term`
// must already be lower case. For "json" the json tool gets 100 by its id, jsondiff 80 by its
// prefix, and yamljson, csvjson and xmljson 60, as their names hold the word further in. An empty
// term is a prefix of every id, so each tool gets 80.
int searchScore(std::size_t index, std::string_view term) {
  const Tool& tool = table()[index];
  const std::string_view name = lowerTexts()[index].name;
  if (tool.id == term || name == term) return 100;
  if (tool.id.starts_with(term) || name.starts_with(term)) return 80;
  if (contains(name, term)) return 60;
  const auto& keywords = tool.keywords;
  if (std::ranges::any_of(keywords, [&](std::string_view k) { return k.starts_with(term); })) {
    return 50;
  }
  // Reached only when no keyword starts with the term: "md5" gives hash 50 above, while "sum"
  // gives it 30 here through "checksum".
  if (std::ranges::any_of(keywords, [&](std::string_view k) { return contains(k, term); })) {
    return 30;
  }
  // The weakest match: "format" gives epoch 10 through its description, but json 60 through its
  // name.
  if (contains(lowerTexts()[index].description, term)) return 10;
  return 0;
}

}  // namespace

std::span<const Tool> listTools() { return table(); }

// The match is exact, so callers lower-case typed words first. An empty id finds nothing, which is
// what the engine relies on when it turns an overlong word into an empty one.
const Tool* getTool(std::string_view id) {
  for (const Tool& tool : table()) {
    if (tool.id == id) return &tool;
  }
  return nullptr;
}

// The first row that accepts wins, even if a later one would too: url is asked before urlparse.
// Rows without a detector are skipped, so a cURL command can be detected as curl-fetch but not as
// curl-axios.
const Tool* detectTool(std::string_view text) {
  for (const Tool& tool : table()) {
    if (tool.detect != nullptr && tool.detect(text)) return &tool;
  }
  return nullptr;
}

std::vector<const Tool*> searchTools(std::string_view term) {
  // Every rule needs the term inside a name, id, keyword or description, and
  // lower-casing shrinks a character to a third of its bytes at most.
  if (term.size() > 3 * kLongestSearchedText) return {};
  // At most 192 bytes get here, so a long pasted text is turned away before the cost of lowering
  // and scoring it.
  const std::string lowered = text::toLowerCase(term);
  // Sized by the table, so that no count of tools outgrows it.
  std::vector<int> scores(table().size());
  std::vector<const Tool*> found;
  for (std::size_t i = 0; i < table().size(); ++i) {
    scores[i] = searchScore(i, lowered);
    if (scores[i] > 0) found.push_back(&table()[i]);
  }
  // The found pointers point into the table's contiguous storage, so subtracting its start gives
  // back the row index under which the score was kept.
  const auto scoreOf = [&](const Tool* tool) { return scores[tool - table().data()]; };
  // The sort has to be stable for ties to keep table order. Callers show only the head of this
  // list, three names in didYouMean and up to six rows in getSuggestions, so the order of ties
  // decides which tools are seen.
  std::ranges::stable_sort(found, [&](const Tool* a, const Tool* b) { return scoreOf(a) > scoreOf(b); });
  return found;
}

}  // namespace quorvix::engine
