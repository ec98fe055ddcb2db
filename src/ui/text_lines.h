#pragma once

// A display text cut into lines and drawn escaped, without colours: what the
// text panel shows of a large result while its highlighted form is being
// built. Its lines are those of the highlighted body (highlighting adds and
// removes no line feed), so a window keeps its place when the colours come.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvix::ui {

class TextLines {
 public:
  // Texts up to 4 GiB.
  explicit TextLines(std::shared_ptr<const std::string> text);

  // Line feeds plus one; an empty text is one empty line.
  std::size_t lineCount() const { return lineStarts_.size(); }

  // The lines first .. first + count - 1 that exist, with the line feeds
  // between them, "&", "<" and ">" escaped; empty when no line is in range.
  std::string window(std::size_t first, std::size_t count) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<std::uint32_t> lineStarts_;
};

}  // namespace quorvix::ui
