#pragma once

// A page's message of megabytes reaches the desktop app in pieces: the
// engine turns each message into a string of its own in the app's process,
// and one string of a hundred megabytes there has been seen to stall it for
// good. Every piece but the last begins with kMorePieces, a character that a
// JSON text never holds unescaped (transport.ts cuts them).

#include <optional>
#include <string>
#include <string_view>

namespace quorvix::ui {

inline constexpr std::string_view kMorePieces = "\x01";

class MessagePieces {
 public:
  // The whole message once `piece` ends one, else nothing. A message that
  // came whole passes straight through.
  std::optional<std::string> add(std::string piece);
  // Forgets a message begun by a page that is gone.
  void clear();

 private:
  std::string pending_;
  bool open_ = false;
};

}  // namespace quorvix::ui
