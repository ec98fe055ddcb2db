#pragma once

// What the launcher asks of the window it lives in. A front end that cannot
// do one of these (a browser tab) ignores it; a refusal is never reported.

#include <string>

namespace quorvix::ui {

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual void close() = 0;  // the shell turns it into hiding the window
  virtual void minimize() = 0;
  virtual void toggleMaximize() = 0;
  virtual void startDrag() = 0;
  // A link the user clicked in a result; the shell decides whether and
  // where it opens, never inside the window.
  virtual void openLink(const std::string& /*url*/) {}
};

}  // namespace quorvix::ui
