/*
 * Frames a tool's output as a Markdown heading and fenced block.
 */
#include "ui/result_view.h"

namespace quorvix::ui {

std::string markdownCopyText(std::string_view toolName, std::string_view output) {
  std::string text;
  // The added markup takes 12 of the 16 extra bytes.
  text.reserve(toolName.size() + output.size() + 16);
  text += "## ";
  text += toolName;
  text += "\n```\n";
  text += output;
  text += "\n```";
  return text;
}

}  // namespace quorvix::ui
