/*
 * Runs the YAML, CSV and XML converters on trimmed input and wraps their answers as a ToolResult.
 * For YAML and CSV the outer characters of the text choose the direction, which goes into the
 * result's meta, with a row count for CSV; XML goes one way. Errors the converters report become
 * failure messages, except where YAML is tried next.
 */
#include "tools/converters.h"

#include <fmt/format.h>

#include "text/trim.h"
#include "text/utf16.h"
#include "tools/csv_json.h"
#include "tools/xml_json.h"
#include "tools/yaml_json.h"

namespace quorvix::tools {

namespace {

// The parser's own words are cut to this many UTF-16 code units.
constexpr std::size_t kParseErrorLength = 100;

// Looks at the two end characters only and does not match them up, so "[a}" passes; jsonToYaml
// settles whether the text is JSON.
bool isBracketed(std::string_view text) {
  return !text.empty() && (text.front() == '{' || text.front() == '[') &&
         (text.back() == '}' || text.back() == ']');
}

ToolResult withDirection(std::string output, std::string_view direction) {
  ToolResult result = ToolResult::okCopy(std::move(output));
  result.meta.emplace_back("direction", direction);
  return result;
}

ToolResult withRows(CsvConversion conversion, std::string_view direction) {
  ToolResult result = withDirection(std::move(conversion.text), direction);
  result.meta.emplace_back("rows", std::to_string(conversion.rows));
  return result;
}

}  // namespace

ToolResult yamlJsonExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  // Bracketed text that is not JSON is read as YAML, which accepts anything.
  if (isBracketed(text)) {
    auto yaml = jsonToYaml(text, kMaxConvertedSize);
    if (yaml) return withDirection(std::move(*yaml), "JSON \u2192 YAML");
    // Any other failure falls through: "{a: 1}" is not JSON, for its key has no quotes, and so is
    // read as YAML.
    if (yaml.error() == YamlFailure::TooLarge) {
      return ToolResult::fail(outputTooLarge(kMaxConvertedSize));
    }
  }
  return withDirection(yamlToJson(text), "YAML \u2192 JSON");
}

ToolResult csvJsonExecute(std::string_view input, const ToolEnv& /*env*/) {
  const std::string_view text = text::trim(input);
  // Only a leading "[" selects JSON here; text that begins with "{" is read as CSV.
  if (text.starts_with('[')) {
    auto csv = jsonToCsv(text, kMaxConvertedSize);
    if (!csv) return ToolResult::fail(std::move(csv.error()));
    return withRows(std::move(*csv), "JSON \u2192 CSV");
  }
  auto rows = csvToJson(text, kMaxConvertedSize);
  if (!rows) return ToolResult::fail(std::move(rows.error()));
  return withRows(std::move(*rows), "CSV \u2192 JSON");
}

ToolResult xmlJsonExecute(std::string_view input, const ToolEnv& /*env*/) {
  auto converted = xmlToJson(text::trim(input), kMaxConvertedSize);
  if (!converted) {
    const XmlError& error = converted.error();
    if (error.kind == XmlError::Kind::Parse) {
      return ToolResult::fail("XML parse error: " +
                              text::utf16Prefix(error.description, kParseErrorLength));
    }
    return ToolResult::fail("XML error: " + error.description);
  }
  return ToolResult::okCopy(std::move(*converted));
}

std::string outputTooLarge(std::size_t limit) {
  // Shifting by 20 divides by 1048576 and rounds down, so a limit below that would read as 0 MB.
  return fmt::format("Output too large: more than {} MB", limit >> 20);
}

// A cheap look at the start, not a parse: "<a" passes, while "<!--" and "< a" do not. The size
// test keeps text[1] in range for a lone "<".
bool xmlJsonDetect(std::string_view input) {
  const std::string_view text = text::trim(input);
  if (text.starts_with("<?xml")) return true;
  if (text.size() < 2 || text[0] != '<') return false;
  const char c = text[1];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace quorvix::tools
