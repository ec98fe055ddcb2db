/*
 * Names a key's position, working it out from the key's value when the page gave no code.
 */
#include "ui/key_press.h"

namespace quorvix::ui {

std::string physicalCode(const KeyPress& press) {
  if (!press.code.empty()) return press.code;
  const std::string& key = press.key;
  // Named keys such as "Enter" and characters of several UTF-8 bytes get an empty code, which
  // matches no shortcut.
  if (key.size() != 1) return {};
  const char c = key[0];
  if (c >= '0' && c <= '9') return std::string("Digit") + c;
  if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return std::string("Key") + c;
  if (c == ',' || c == '<') return "Comma";
  // Shifted digits on the US layout, for a Cmd+Shift+1 reported by value.
  static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  // The index is the digit: "!" at 1 gives "Digit1".
  if (const auto at = kShiftedDigits.find(c); at != std::string_view::npos) {
    return std::string("Digit") + static_cast<char>('0' + at);
  }
  return {};
}

}  // namespace quorvix::ui
