/*
 * Joins marked pieces in arrival order until an unmarked one completes the message.
 */
#include "ui/message_pieces.h"

#include <utility>

namespace quorvix::ui {

std::optional<std::string> MessagePieces::add(std::string piece) {
  if (piece.starts_with(kMorePieces)) {
    pending_.append(piece, kMorePieces.size());
    // open_ records an unfinished message even when pending_ is still empty.
    open_ = true;
    return std::nullopt;
  }
  if (!open_) return piece;
  pending_ += piece;
  open_ = false;
  return std::exchange(pending_, {});
}

void MessagePieces::clear() {
  pending_.clear();
  pending_.shrink_to_fit();
  open_ = false;
}

}  // namespace quorvix::ui
