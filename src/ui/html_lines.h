#pragma once

// A result body cut into lines for scrolling. The page shows a window of a
// few hundred lines of a body that may hold millions; each window must be
// well-formed on its own, so the elements open where it begins are reopened
// in it and those open where it ends are closed. The body is indexed once,
// so a window costs only its own size and the depth of the elements around
// it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvix::ui {

// A line longer than can be drawn is cut (line_cut.h).
//
// `html` is what highlightOutput or sanitizeMarkdownHtml gives: elements that
// are all closed, and no line feed inside a tag. Lines are separated by the
// line feeds of the HTML text itself (the display text's own line feeds).
// Bodies up to 4 GiB.
class HtmlLines {
 public:
  explicit HtmlLines(std::string html);

  const std::string& html() const { return html_; }
  // Line feeds plus one; an empty body is one empty line.
  std::size_t lineCount() const { return lineStarts_.size(); }

  // The HTML of the lines first .. first + count - 1 that exist, with the
  // line feeds between them (not the one after the last), preceded by the
  // start tags of the elements open at its beginning (outermost first, as
  // written) and followed by the end tags of those open at its end. Empty
  // when no line is in range.
  std::string window(std::size_t first, std::size_t count) const;

 private:
  // An element open across at least one line feed; only those are recorded.
  struct Element {
    std::uint32_t tagStart;   // of its start tag in html_
    std::uint32_t tagLength;  // the whole start tag, "<" to ">"
    std::uint32_t nameLength;
    std::int32_t parent;  // the element it is inside, or -1
  };

  void index();
  // The start tags of element `innermost` and those around it, outermost
  // first; the end tags, innermost first. Nothing for -1.
  void appendStartTags(std::string& out, std::int32_t innermost) const;
  void appendEndTags(std::string& out, std::int32_t innermost) const;

  std::string html_;
  std::vector<std::uint32_t> lineStarts_;
  // The innermost recorded element open at each line's start, and one more
  // entry for the end of the body; -1 when none is open.
  std::vector<std::int32_t> openAt_;
  std::vector<Element> elements_;
};

}  // namespace quorvix::ui
