#pragma once

// Copying to the clipboard and the "Copied" notice that follows a copy the
// clipboard took.

#include <cstddef>
#include <string>

#include "ui/launcher_context.h"

namespace quorvix::ui {

class CopyNotice {
 public:
  explicit CopyNotice(LauncherContext& context);

  void copy(text::SharedText text);
  // The shown result as a Markdown section named after its tool.
  void copyAsMarkdown();
  // The value of one row of a shown label/value table.
  void copyTableRow(std::size_t row);

 private:
  LauncherContext& context_;
};

}  // namespace quorvix::ui
