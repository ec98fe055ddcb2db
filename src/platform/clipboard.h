#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  // A read for one who only wants news, as a poll does: a clipboard that can
  // tell, without the text, that it still holds the one this call gave last
  // answers nothing instead of handing over megabytes again.
  virtual void readNewText(ReadDone done) { readText(std::move(done)); }

  // The text this process itself put on the clipboard, while the clipboard
  // still holds it; none otherwise or where the clipboard cannot tell.
  // Reading it back would copy what is already here (a copied result of
  // hundreds of megabytes).
  virtual std::shared_ptr<const std::string> ownText() const { return nullptr; }

  // A number that moves whenever the clipboard may have been given new
  // content, for a clipboard that is told of such changes; nothing for one
  // that is not, whose content must be read to be known. Reading a large
  // text costs in proportion to its size, this nothing.
  virtual std::optional<std::uint64_t> changeCount() const { return std::nullopt; }
  // Has `changed` called on the loop's thread, never inside this call,
  // whenever changeCount() moves; a clipboard without a count never calls
  // it. There is one such listener; a new one replaces the last.
  virtual void onChange(std::function<void()> changed) { (void)changed; }
};

}  // namespace quorvix::platform
