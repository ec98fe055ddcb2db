#pragma once

// The CSV side of csvjson. The reader is deliberately plain: lines are cut at
// line feeds and cells at every comma, each cell trimmed and stripped of one
// double quote at either end; quoting does not protect commas or line breaks.
// The writer quotes every data cell and leaves the header line unquoted.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quorvix::tools {

struct CsvConversion {
  std::string text;
  std::size_t rows = 0;  // data rows read or written
};

// Both conversions stop with outputTooLarge(maxOutput) (converters.h) once
// their output passes `maxOutput` bytes: every row gets every column, so a
// wide header over many short rows makes far more text than it takes.

// The rows of `text` as the pretty form of an array of objects keyed by the
// header cells, every value a string. Fails with "Need CSV with header row +
// data rows" when fewer than two non-empty lines are given.
std::expected<CsvConversion, std::string> csvToJson(std::string_view text, std::size_t maxOutput);

// One quoted line per element of a JSON array (a text that begins with "[")
// under the header of its first element's keys. Fails with "Invalid JSON: "
// and the reader's description, or with "Need a JSON array of objects"
// unless the array has elements and its first is an object or array. A cell
// holding an object or array gets its compact JSON; elements that are not
// objects or arrays give empty cells.
std::expected<CsvConversion, std::string> jsonToCsv(std::string_view text, std::size_t maxOutput);

}  // namespace quorvix::tools
