#pragma once

// A line of a result's window is drawn only up to a length. A line of
// megabytes (a minified document, a long Base64 text) held the page's layout
// for over a minute, and no one reads such a line on screen: its beginning
// is drawn, then a note of how much of it is left out. Copying still takes
// the whole result.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvix::ui {

// Bytes of a line's text that are drawn at most: a hundred rows or so of the
// result area. Each new result's line is laid out and shaped again; at
// 32 KiB the web process took a tenth of a second more for it.
inline constexpr std::size_t kDrawnLineBytes = 8 * 1024;

// Appends `line` (plain text, UTF-8) escaped for HTML, cut to its first
// kDrawnLineBytes bytes and followed by the note when it is longer.
void appendDrawnText(std::string& out, std::string_view line);

// For a line of HTML (text, tags and character references, no line feed)
// whose text is longer than drawn: its text without the tags, cut as
// appendDrawnText cuts the text it stands for, and the note. A reference
// counts as the one character it stands for and is never cut in two. The
// colours of such a line are dropped rather than its tags cut open. Nothing
// for a line whose text is drawn whole.
std::optional<std::string> cutHtmlLine(std::string_view line);

// Whether a line of `bytes` bytes (of text or HTML) may need cutting.
inline bool mayNeedCut(std::size_t bytes) {
  return bytes > kDrawnLineBytes;
}

}  // namespace quorvix::ui
