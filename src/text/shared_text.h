#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvix::text {

// An immutable text shared between copies. Results travel into chain steps,
// history and the view; a 50 MB result must not be copied on each hand-over.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text);       // NOLINT(google-explicit-constructor)
  SharedText(std::string_view text);  // NOLINT(google-explicit-constructor)
  SharedText(const char* text);       // NOLINT(google-explicit-constructor)
  // Shares `text`, which nobody may change from now on.
  explicit SharedText(std::shared_ptr<const std::string> text);

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  const std::string& str() const;
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return view().empty(); }
  // The text itself, shared with this holder (an empty text has none).
  std::shared_ptr<const std::string> shared() const { return text_; }
  std::size_t size() const { return view().size(); }

  // At no cost when both hold the same text, as a copy handed back does.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace quorvix::text
