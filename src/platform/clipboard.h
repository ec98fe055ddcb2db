#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvix::platform {

// The system clipboard's plain text.
class Clipboard {
 public:
  using ReadDone = std::function<void(std::optional<std::string>)>;

  virtual ~Clipboard() = default;
  // Reads the text; `done` receives nothing when the clipboard holds no text
  // (an image, say) or cannot be read. It may run on any thread.
  virtual void readText(ReadDone done) = 0;
};

}  // namespace quorvix::platform
