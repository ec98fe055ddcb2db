#pragma once

// Where quorvix:// links arrive from: the shell hands over the URLs of each
// activation, in order, on the launcher's thread.

#include <functional>
#include <string>
#include <vector>

namespace quorvix::ui {

class DeepLinkSource {
 public:
  using Listener = std::function<void(std::vector<std::string> urls)>;
  virtual ~DeepLinkSource() = default;
  virtual void subscribe(Listener listener) = 0;
};

}  // namespace quorvix::ui
