/*
 * Holds the line either as its own string or as shared text, moving it to the shared side when
 * handed on and copying it back when edited.
 */
#include "ui/line_text.h"

#include <ostream>
#include <utility>

namespace quorvix::ui {

LineText::LineText(std::string text) : own_(std::move(text)) {}

LineText::LineText(text::SharedText text) : shared_(std::move(text)) {}

LineText::LineText(const char* text) : own_(text) {}

text::SharedText LineText::share() const {
  if (shared_.empty() && !own_.empty()) {
    shared_ = text::SharedText(std::move(own_));
    // A moved-from string has an unspecified value, and only one side may hold text.
    own_.clear();
  }
  return shared_;
}

std::string& LineText::own() {
  if (!shared_.empty()) {
    own_ = shared_.view();
    shared_ = {};
  }
  return own_;
}

void LineText::append(std::string_view more) {
  if (more.empty()) return;
  // Reserving for both parts first spares a second allocation when the text is appended.
  if (!shared_.empty()) own_.reserve(shared_.size() + more.size());
  own() += more;
}

void LineText::keepFirst(std::size_t size) {
  if (size >= this->size()) return;
  if (!shared_.empty()) {
    // Copies just the kept bytes, where own() would copy the whole shared text.
    own_.assign(shared_.view().substr(0, size));
    shared_ = {};
    return;
  }
  own_.resize(size);
}

std::ostream& operator<<(std::ostream& out, const LineText& line) {
  return out << line.view();
}

}  // namespace quorvix::ui
