#pragma once

// The desktop app's clipboard: the system clipboard (the CLIPBOARD
// selection, not the primary one) through the toolkit, on the main thread.
// Every completion comes later on the loop, never inside the call.

#include "platform/loop.h"
#include "ui/clipboard_service.h"

namespace quorvix::shell {

class DesktopClipboard final : public ui::ClipboardService {
 public:
  // Needs the toolkit started; `loop` runs on the main thread.
  explicit DesktopClipboard(platform::Loop& loop);

  void readText(ReadDone done) override;
  void writeText(std::string text, WriteDone done) override;

  // Leaves the text we own with a clipboard manager, if one runs, so that
  // a copy outlives the app.
  void keepAfterExit();

 private:
  platform::Loop& loop_;
};

}  // namespace quorvix::shell
