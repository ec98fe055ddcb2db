/*
 * Checks the whole text once, then moves it on uncopied or drops it.
 */
#include "shell/clipboard_reader.h"

#include <utility>

#include "text/utf8.h"

namespace quorvix::shell {

ClipboardReader::Result ClipboardReader::judge(std::string text) {
  if (text.empty() || text.find('\0') != std::string::npos || !text::isValidUtf8(text)) {
    // The result carries no bytes, only the verdict.
    return {Outcome::askToolkit, {}};
  }
  return {Outcome::text, std::move(text)};
}

}  // namespace quorvix::shell
