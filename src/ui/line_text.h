#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "text/shared_text.h"

namespace quorvix::ui {

// The input line's text. A paste of megabytes becomes the line without a
// copy: the line shares the text that the clipboard watcher, the run and the
// history hold too, and is copied only when it is changed. A line that is run
// or recorded is shared the same way, its own text moved, not copied.
class LineText {
 public:
  LineText() = default;
  LineText(std::string text);       // NOLINT(google-explicit-constructor)
  LineText(text::SharedText text);  // NOLINT(google-explicit-constructor)
  LineText(const char* text);       // NOLINT(google-explicit-constructor)

  std::string_view view() const {
    return shared_.empty() ? std::string_view(own_) : shared_.view();
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  // The text as one to hand on; the line keeps sharing it.
  text::SharedText share() const;

  void append(std::string_view more);
  // Keeps the first `size` bytes.
  void keepFirst(std::size_t size);

  friend bool operator==(const LineText& a, std::string_view b) { return a.view() == b; }

 private:
  // Makes the text the line's own, to be changed.
  std::string& own();

  // Only one of the two holds the text. Sharing moves it from the first to
  // the second, which changes nothing anyone sees, hence `mutable`.
  mutable std::string own_;
  mutable text::SharedText shared_;
};

std::ostream& operator<<(std::ostream& out, const LineText& line);

}  // namespace quorvix::ui
