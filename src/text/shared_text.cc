/*
 * Turns an empty text into a null pointer in whichever constructor receives it, so an empty holder
 * owns no string.
 */
#include "text/shared_text.h"

namespace quorvix::text {

namespace {
const std::string kEmpty;
}

SharedText::SharedText(std::string text)
    : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}

SharedText::SharedText(std::string_view text) : SharedText(std::string(text)) {}

SharedText::SharedText(const char* text) : SharedText(std::string(text)) {}

SharedText::SharedText(std::shared_ptr<const std::string> text)
    : text_(text && !text->empty() ? std::move(text) : nullptr) {}

// Returns a reference, so the null case needs a string that outlives the call.
const std::string& SharedText::str() const {
  return text_ ? *text_ : kEmpty;
}

}  // namespace quorvix::text
