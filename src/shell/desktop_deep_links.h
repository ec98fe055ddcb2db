#pragma once

// quorvix:// links opened with the desktop app, handed to the launcher as
// they arrive. There is no queue: links that come before the launcher has
// subscribed are dropped, as a listener that is not there cannot take them.

#include <string>
#include <utility>
#include <vector>

#include "ui/deep_link_source.h"

namespace quorvix::shell {

class DesktopDeepLinks final : public ui::DeepLinkSource {
 public:
  void subscribe(Listener listener) override { listener_ = std::move(listener); }

  // One activation's links, in the order they were given; none is no event.
  void deliver(std::vector<std::string> urls) {
    if (listener_ && !urls.empty()) listener_(std::move(urls));
  }

 private:
  Listener listener_;
};

}  // namespace quorvix::shell
