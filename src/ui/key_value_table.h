#pragma once

// The key/value table of the result area: a text whose every line is a short
// label, a gap of white space and a value is shown as rows that copy their
// value when clicked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::ui {

struct TableRow {
  std::string label;
  std::string value;
  friend bool operator==(const TableRow&, const TableRow&) = default;
};

// Rows when every non-empty line (lines are cut at line feeds; lines of white
// space count as non-empty) matches the ECMAScript pattern
//   ^(\S[\w\s]{0,14}?)\s{2,}(.+)$
// and there are at least two; otherwise none. Label and value are the two
// groups, trimmed. Linear in the text, however long its lines are.
std::optional<std::vector<TableRow>> detectKeyValueTable(std::string_view text);

}  // namespace quorvix::ui
