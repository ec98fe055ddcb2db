#include "ui/scripted_platform.h"

namespace quorvix::ui {

void ScriptedClipboard::readText(ReadDone done) {
  done(broken_ ? std::nullopt : system_);
}

void ScriptedClipboard::writeText(std::string text, WriteDone done) {
  if (broken_) {
    done(false);
    return;
  }
  system_ = text;
  lastWritten_ = std::move(text);
  done(true);
}

void ScriptedDeepLinks::send(const std::vector<std::string>& urls) {
  for (const auto& listener : listeners_) listener(urls);
}

}  // namespace quorvix::ui
