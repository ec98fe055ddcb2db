#pragma once

// The system clipboard as the launcher uses it: read by slash commands,
// quick runs and the clipboard watcher, written by copies.

#include <functional>
#include <string>

#include "platform/clipboard.h"
#include "text/shared_text.h"

namespace quorvix::ui {

class ClipboardService : public platform::Clipboard {
 public:
  using WriteDone = std::function<void(bool written)>;
  // Writes plain text; `done` may run on any thread. The text is shared, not
  // copied: a result of megabytes is copied only where the system needs it.
  virtual void writeText(text::SharedText text, WriteDone done) = 0;
};

}  // namespace quorvix::ui
