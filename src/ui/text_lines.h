#pragma once

// A display text cut into lines and drawn escaped, without colours: what the
// text panel shows of a large result while its highlighted form is being
// built. Its lines are those of the highlighted body (highlighting adds and
// removes no line feed), so a window keeps its place when the colours come.
// A line longer than can be drawn is cut as there (line_cut.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvix::ui {

class TextLines {
 public:
  explicit TextLines(std::shared_ptr<const std::string> text);

  // Line feeds plus one; an empty text is one empty line.
  std::size_t lineCount() const { return lineCount_; }

  // The lines first .. first + count - 1 that exist, with the line feeds
  // between them, "&", "<" and ">" escaped; empty when no line is in range.
  std::string window(std::size_t first, std::size_t count) const;

 private:
  // Where line `line` starts, found from the nearest mark before it.
  std::size_t lineStart(std::size_t line) const;

  std::shared_ptr<const std::string> text_;
  std::size_t lineCount_ = 1;
  // The start of every kLinesPerMark-th line. This body is shown the moment a
  // result of megabytes arrives; the start of each of its millions of lines
  // would cost a quarter of a second to note, and a window needs only one.
  std::vector<std::size_t> marks_;
};

}  // namespace quorvix::ui
