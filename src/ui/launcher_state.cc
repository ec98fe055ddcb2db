/*
 * Turns output formats and themes into their lower-case names, and such names back into output
 * formats.
 */
#include "ui/launcher_state.h"

namespace quorvix::ui {

std::string_view outputFormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Raw:
      return "raw";
    case OutputFormat::Minified:
      return "minified";
    case OutputFormat::Formatted:
      break;
  }
  // Formatted leaves the switch to end here, as would a value outside the enum.
  return "formatted";
}

// The match is exact: "Raw" gives nothing.
std::optional<OutputFormat> outputFormatFromName(std::string_view name) {
  if (name == "formatted") return OutputFormat::Formatted;
  if (name == "raw") return OutputFormat::Raw;
  if (name == "minified") return OutputFormat::Minified;
  return std::nullopt;
}

std::string_view themeName(Theme theme) { return theme == Theme::Light ? "light" : "dark"; }

}  // namespace quorvix::ui
