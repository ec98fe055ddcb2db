#pragma once

// A page in a browser tab cannot close, minimise, maximise or drag its own
// window, and its server has no say over the tab: the browser edition drops
// these requests, silently.

#include "ui/window_ops.h"

namespace quorvix::shell {

class BrowserWindowOps final : public ui::WindowOps {
 public:
  void close() override {}
  void minimize() override {}
  void toggleMaximize() override {}
  void startDrag() override {}
};

}  // namespace quorvix::shell
