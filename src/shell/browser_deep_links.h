#pragma once

// quorvix:// links are handed to the desktop app only; in the browser
// edition none arrive. The launcher's listener is kept all the same, as any
// source keeps it.

#include <utility>

#include "ui/deep_link_source.h"

namespace quorvix::shell {

class BrowserDeepLinks final : public ui::DeepLinkSource {
 public:
  void subscribe(Listener listener) override { listener_ = std::move(listener); }

 private:
  Listener listener_;
};

}  // namespace quorvix::shell
