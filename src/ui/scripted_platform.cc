/*
 * Answers clipboard reads and writes before the call returns, unless reads are held, and passes
 * scripted links to each listener in subscription order.
 */
#include "ui/scripted_platform.h"

#include <utility>

namespace quorvix::ui {

void ScriptedClipboard::readText(ReadDone done) {
  if (holding_) {
    heldReads_.push_back(std::move(done));
    return;
  }
  done(broken_ ? std::nullopt : system_);
}

void ScriptedClipboard::releaseReads() {
  holding_ = false;
  // Emptying the list first lets a callback hold reads again: the later ones then queue afresh.
  for (auto& done : std::exchange(heldReads_, {})) readText(std::move(done));
}

void ScriptedClipboard::writeText(text::SharedText text, WriteDone done) {
  if (broken_) {
    done(false);
    return;
  }
  system_ = text.str();
  lastWritten_ = text.str();
  done(true);
}

void ScriptedDeepLinks::send(const std::vector<std::string>& urls) {
  for (const auto& listener : listeners_) listener(urls);
}

}  // namespace quorvix::ui
