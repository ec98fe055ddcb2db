#pragma once

// One key press as the page reports it, named as the DOM names keys: `key`
// is the key's value ("Enter", "ArrowDown", "z", "1") and `code` its
// physical position ("KeyZ", "Digit1", "Numpad1", "Comma"). Window-wide
// commands match the position; the input box's keys match the value.

#include <string>

namespace quorvix::ui {

struct KeyPress {
  std::string key;
  std::string code;  // empty when unknown: derived from `key` on the US layout
  bool cmd = false;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool inInput = true;  // the input box had the focus
};

// `code` when given, otherwise the US-layout position of `key`.
std::string physicalCode(const KeyPress& press);

}  // namespace quorvix::ui
