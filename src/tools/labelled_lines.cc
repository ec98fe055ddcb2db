/*
 * Appends report lines to one string, with startLine putting the separator before every line but
 * the first.
 */
#include "tools/labelled_lines.h"

#include "text/utf16.h"

namespace quorvix::tools {

void LabelledLines::reserve(std::size_t lines, std::size_t valueBytes) {
  text_.reserve(text_.size() + lines * (labelWidth_ + 1) + valueBytes);
}

void LabelledLines::add(std::string_view label, std::string_view value) {
  startLine();
  text_ += text::padEnd(label, labelWidth_);
  text_ += value;
}

void LabelledLines::addLine(std::string_view line) {
  startLine();
  text_ += line;
}

void LabelledLines::startLine() {
  // After an empty first line text_ is still empty, so only the flag can tell.
  if (started_) text_ += '\n';
  started_ = true;
}

}  // namespace quorvix::tools
