#pragma once

// The report several tools answer with: lines of a label padded to one
// column, then its value, joined by line feeds with none after the last.
// The column counts UTF-16 code units, as every padding does; a label as
// wide as the column or wider is followed by its value at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvix::tools {

class LabelledLines {
 public:
  explicit LabelledLines(std::size_t labelWidth) : labelWidth_(labelWidth) {}

  // Room for `lines` more lines whose values hold `valueBytes` in all, so
  // that a large value is copied once.
  void reserve(std::size_t lines, std::size_t valueBytes);
  void add(std::string_view label, std::string_view value);
  // A line outside the column, as it is; the empty text is an empty line.
  void addLine(std::string_view line);

  std::string take() { return std::move(text_); }

 private:
  void startLine();

  std::size_t labelWidth_;
  std::string text_;
  bool started_ = false;
};

}  // namespace quorvix::tools
