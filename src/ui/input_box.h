#pragma once

// The input box: the user's edits and pastes, its height, and what follows
// every change of its text (the suggestion rows and the auto-run rule).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "text/shared_text.h"
#include "ui/auto_run_rule.h"
#include "ui/explanation_typing.h"
#include "ui/launcher_context.h"

namespace quorvix::ui {

// A selection in the page's box, in UTF-16 code units.
struct PasteSpot {
  std::size_t start = 0;
  std::size_t end = 0;
};

class InputBox {
 public:
  InputBox(LauncherContext& context, ExplanationTyping& explanation, AutoRunRule& autoRun);

  // The box's new text after a keystroke, cut or drop; `contentHeight` is
  // the height its content needs, when the page measured it. A user edit
  // dismisses the shown result.
  void userEdit(std::string text, std::optional<int> contentHeight);
  // The same for `typed` added at the end of the text.
  void userAppend(std::string_view typed, std::optional<int> contentHeight);
  // A paste: `pasted` is the pasted text itself, `newText` the box after it.
  void paste(std::string pasted, std::string newText, std::optional<int> contentHeight);
  // A paste the page leaves to the launcher, which reads the clipboard
  // itself: its text replaces the box's selection `spot` (UTF-16 units, as
  // the box counts them), or goes to the end of the line when there is no
  // spot, the line is one the box holds only the beginning of, or the user
  // changed the line before the clipboard answered. `answered` runs on the
  // loop when the clipboard has answered, just before its text (if any) is
  // placed.
  void pasteClipboard(std::optional<PasteSpot> spot, std::function<void()> answered = {});
  // The same paste, at once, of the clipboard's text the caller holds.
  void pasteHeld(std::string pasted, std::optional<PasteSpot> spot);
  // The height the page measured for the line the launcher set at
  // `inputVersion`; ignored once the launcher has set another.
  void measuredHeight(int contentHeight, std::uint64_t inputVersion);
  // Empties the box and all that is shown, and gives the box the focus.
  void clear();
  // Brings the suggestions and the auto-run up to date with the text.
  void afterChange();

 private:
  // What follows every edit of the user's.
  void edited();
  void pasteRead(text::SharedText pasted, std::optional<PasteSpot> spot, std::uint64_t textChanges);
  LauncherContext& context_;
  ExplanationTyping& explanation_;
  AutoRunRule& autoRun_;
};

}  // namespace quorvix::ui
