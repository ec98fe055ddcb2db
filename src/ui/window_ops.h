#pragma once

// What the launcher asks of the window it lives in. A front end that cannot
// do one of these (a browser tab) ignores it; a refusal is never reported.

namespace quorvix::ui {

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual void close() = 0;  // the shell turns it into hiding the window
  virtual void minimize() = 0;
  virtual void toggleMaximize() = 0;
  virtual void startDrag() = 0;
};

}  // namespace quorvix::ui
