#pragma once

// The YAML side of yamljson: a small line-based dialect, not general YAML.
//
// Reading: every line is either a whole-line comment, a "key: value" member,
// a "key:" line that opens a nested object (deeper-indented lines belong to
// it), or a "- item" that appends a scalar to the array of the member it
// belongs to. Anything else is ignored, so every text reads.
//
// Writing: objects as "key: scalar" and "key:" lines, arrays as "- " items,
// two spaces per level; keys and strings unquoted.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quorvix::tools {

// The object that the YAML lines of `text` describe, in the JSON pretty
// form. Always an object (empty when no line says anything). The output is
// at most a few times the text: every level of nesting takes a character of
// indentation in the text.
std::string yamlToJson(std::string_view text);

enum class YamlFailure {
  NotJson,   // the text is not one JSON value
  TooLarge,  // the YAML would be longer than allowed
};

// The YAML lines of a JSON document, joined by line feeds; a scalar gives
// its plain text and an empty container the empty text. The output grows
// with the depth of the document, so it is given a limit (in bytes).
std::expected<std::string, YamlFailure> jsonToYaml(std::string_view text, std::size_t maxOutput);

}  // namespace quorvix::tools
