#include "tools/csv_json.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/json_value.h"
#include "json/json_writer.h"
#include "text/trim.h"
#include "tools/converters.h"
#include "tools/json_tape.h"

namespace quorvix::tools {

namespace {

constexpr std::string_view kNeedRows = "Need CSV with header row + data rows";
constexpr std::string_view kNeedArray = "Need a JSON array of objects";

// ---- CSV to JSON ---------------------------------------------------------------

// The lines of a text cut at line feeds, without those of length zero. A line
// of blanks, or one holding only a carriage return, is kept.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next() {
    while (pos_ <= text_.size()) {
      // find, not memchr: an empty view may have no data at all.
      const std::size_t feed = text_.find('\n', pos_);
      const std::size_t end = feed == std::string_view::npos ? text_.size() : feed;
      const std::string_view line = text_.substr(pos_, end - pos_);
      pos_ = end + 1;
      if (!line.empty()) return line;
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Trimmed, then stripped of one double quote at each end (independently).
std::string_view cleanCell(std::string_view cell) {
  cell = text::trim(cell);
  if (cell.starts_with('"')) cell.remove_prefix(1);
  if (cell.ends_with('"')) cell.remove_suffix(1);
  return cell;
}

// The cleaned cells of `line` cut at every comma; at most `limit` of them.
void splitCells(std::string_view line, std::size_t limit, std::vector<std::string_view>& cells) {
  cells.clear();
  std::size_t start = 0;
  while (cells.size() < limit) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(cleanCell(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

// One member of every row object: the text written before its value and the
// column that gives the value.
struct RowMember {
  std::string lead;  // indentation, quoted key, colon and blank
  std::size_t column;
};

// Every row has the same keys, so the member order (array indices first; a
// repeated header at its first place with its last column) is worked out
// once, from the header line.
std::vector<RowMember> planRow(const std::vector<std::string_view>& headers) {
  std::vector<json::JsonMember> members;
  members.reserve(headers.size());
  for (std::size_t column = 0; column < headers.size(); ++column) {
    members.push_back({std::string(headers[column]), static_cast<double>(column)});
  }
  const json::JsonObject ordered = json::JsonObject::fromMembers(std::move(members));
  std::vector<RowMember> plan;
  plan.reserve(ordered.size());
  for (const json::JsonMember& member : ordered) {
    std::string lead = "    ";
    json::appendJsonString(lead, member.key);
    lead += ": ";
    plan.push_back({std::move(lead), static_cast<std::size_t>(member.value.asNumber())});
  }
  return plan;
}

// ---- JSON to CSV ---------------------------------------------------------------

// The entries of one element, by key, for looking up its cells.
class ElementIndex {
 public:
  void reset(const JsonTape& tape) {
    tape_ = &tape;
    entries_.clear();
    decoded_.clear();
    byKey_.clear();
    const std::uint32_t element = tape.root();
    const TapeNode& node = tape.node(element);
    isArray_ = node.kind() == TapeKind::Array;
    if (!node.isContainer()) return;
    for (auto cursor = tape.entries(element); !cursor.done(); cursor.advance()) {
      entries_.push_back({isArray_ ? std::string_view() : keyText(cursor.key()), cursor.value()});
    }
  }

  // The value of `key` (its node), usually found at the column's own place.
  std::optional<std::uint32_t> find(std::size_t column, std::string_view key) {
    if (isArray_) {
      const auto index = json::arrayIndexOf(key);
      if (index && *index < entries_.size()) return entries_[*index].second;
      return std::nullopt;
    }
    if (column < entries_.size() && entries_[column].first == key) return entries_[column].second;
    constexpr std::size_t kWalkLimit = 16;
    if (entries_.size() <= kWalkLimit) {
      for (const auto& [name, value] : entries_) {
        if (name == key) return value;
      }
      return std::nullopt;
    }
    if (byKey_.empty()) {
      for (const auto& [name, value] : entries_) byKey_.emplace(name, value);
    }
    const auto it = byKey_.find(key);
    if (it == byKey_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::string_view keyText(std::uint32_t key) {
    const TapeNode& node = tape_->node(key);
    if (!node.irregular()) return tape_->body(node);
    std::string& text = decoded_.emplace_back();
    tape_->appendString(text, node);
    return text;
  }

  const JsonTape* tape_ = nullptr;
  bool isArray_ = false;
  std::vector<std::pair<std::string_view, std::uint32_t>> entries_;
  std::deque<std::string> decoded_;  // keys with escapes; a deque keeps views valid
  std::unordered_map<std::string_view, std::uint32_t> byKey_;
};

void appendDoublingQuotes(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"', quote + 1)) {
    out.append(text.substr(start, quote + 1 - start));
    out += '"';
    start = quote + 1;
  }
  out.append(text.substr(start));
}

// A missing member and null give an empty cell; an object or array, which
// has no plain text, its compact JSON.
void appendCell(std::string& out, const JsonTape& tape, std::optional<std::uint32_t> value,
                std::string& scratch) {
  out += '"';
  if (value && tape.node(*value).kind() != TapeKind::Null) {
    const TapeNode& node = tape.node(*value);
    if (node.kind() == TapeKind::String && !node.irregular()) {
      out += tape.body(node);  // a string without escapes holds no double quote
    } else {
      scratch.clear();
      if (node.isContainer()) {
        appendCompactJson(scratch, tape, *value);
      } else {
        tape.appendPlainText(scratch, node);
      }
      appendDoublingQuotes(out, scratch);
    }
  }
  out += '"';
}

// Room for the whole output, so that it is never copied while it grows: the
// text itself, and per line the keys, quotes and indentation.
std::size_t outputSizeHint(std::string_view text, const std::vector<RowMember>& plan) {
  std::size_t perRow = 8;  // "  {", "  }" and line breaks
  for (const RowMember& member : plan) perRow += member.lead.size() + 4;
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  return text.size() + text.size() / 8 + lines * perRow;
}

}  // namespace

std::expected<CsvConversion, std::string> csvToJson(std::string_view text, std::size_t maxOutput) {
  LineCursor lines(text);
  const auto headerLine = lines.next();
  auto line = lines.next();
  if (!headerLine || !line) return std::unexpected(std::string(kNeedRows));

  std::vector<std::string_view> cells;
  splitCells(*headerLine, std::string_view::npos, cells);
  const std::vector<RowMember> plan = planRow(cells);
  const std::size_t columns = cells.size();

  CsvConversion result;
  std::string& out = result.text;
  out.reserve(std::min(maxOutput, outputSizeHint(text, plan)));
  out += '[';
  for (; line; line = lines.next()) {
    if (out.size() > maxOutput) return std::unexpected(outputTooLarge(maxOutput));
    splitCells(*line, columns, cells);
    out += result.rows++ == 0 ? "\n  {" : ",\n  {";
    for (std::size_t i = 0; i < plan.size(); ++i) {
      out += i == 0 ? "\n" : ",\n";
      out += plan[i].lead;
      json::appendJsonString(out, plan[i].column < cells.size() ? cells[plan[i].column] : "");
    }
    out += plan.empty() ? "}" : "\n  }";
  }
  out += "\n]";
  if (out.size() > maxOutput) return std::unexpected(outputTooLarge(maxOutput));
  return result;
}

std::expected<CsvConversion, std::string> jsonToCsv(std::string_view text, std::size_t maxOutput) {
  CsvConversion result;
  std::string& out = result.text;
  out.reserve(std::min(maxOutput, text.size() + text.size() / 4));
  std::vector<std::string> columns;
  bool notObjects = false;  // the first element is a scalar
  bool tooLarge = false;
  ElementIndex element;
  std::string scratch;
  // Elements are converted as they are read; the array is never held whole.
  // After a scalar first element or past the limit the rest is only read,
  // since the reader's faults come first.
  const auto read = JsonTape::readArrayElements(text, [&](const JsonTape& tape) {
    if (notObjects || tooLarge) return;
    if (out.size() > maxOutput) {
      tooLarge = true;
      return;
    }
    const TapeNode& node = tape.node(tape.root());
    if (result.rows == 0) {
      if (!node.isContainer()) {
        notObjects = true;
        return;
      }
      for (auto cursor = tape.entries(tape.root()); !cursor.done(); cursor.advance()) {
        std::string& column = columns.emplace_back();
        if (node.kind() == TapeKind::Object) {
          tape.appendString(column, tape.node(cursor.key()));
        } else {
          column = std::to_string(columns.size() - 1);
        }
      }
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ',';
        out += columns[i];
      }
    }
    element.reset(tape);
    out += '\n';
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) out += ',';
      appendCell(out, tape, element.find(i, columns[i]), scratch);
    }
    ++result.rows;
  });
  if (!read) return std::unexpected("Invalid JSON: " + read.error().description);
  if (result.rows == 0 || notObjects) return std::unexpected(std::string(kNeedArray));
  if (tooLarge || out.size() > maxOutput) return std::unexpected(outputTooLarge(maxOutput));
  return result;
}

}  // namespace quorvix::tools
