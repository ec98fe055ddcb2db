#pragma once

// The lists read from storage (recent commands, favourites, saved
// pipelines) and the watched clipboard, with the sidebar that shows them and
// what its rows and the result header's star and Save button do.

#include <cstddef>
#include <string_view>

#include "ui/input_box.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

class SidebarLists {
 public:
  SidebarLists(LauncherContext& context, InputBox& input);

  // Follows the clipboard watcher from now on.
  void watchClipboard();
  // Reads the stored lists again.
  void refresh();
  void toggleSidebar();

  // A row puts its text in the box and gives the box the focus; nothing runs.
  void clickPipeline(std::size_t row);
  void clickFavorite(std::string_view toolId);
  void clickClipboardItem(std::size_t row);

  void saveChainAsPipeline();
  void toggleHeaderFavorite();
  void clearHistory();

 private:
  // Sets the text as the launcher's own, focused, as a row click does.
  void takeRow(std::string text);

  LauncherContext& context_;
  InputBox& input_;
};

}  // namespace quorvix::ui
