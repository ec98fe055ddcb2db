#pragma once

// The platform as a script drives it: a clipboard whose text the script
// sets, a window that only remembers what it was asked, deep links that the
// script sends, and a clock that follows the loop's virtual time. The
// headless driver and the launcher's tests run on these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/virtual_loop.h"
#include "ui/clipboard_service.h"
#include "ui/deep_link_source.h"
#include "ui/window_ops.h"

namespace quorvix::ui {

class ScriptedClipboard final : public ClipboardService {
 public:
  void readText(ReadDone done) override;
  void writeText(text::SharedText text, WriteDone done) override;

  // What the system clipboard holds now; nothing for no text.
  void setSystemText(std::optional<std::string> text) { system_ = std::move(text); }
  const std::optional<std::string>& systemText() const { return system_; }
  // The text the launcher wrote last.
  const std::optional<std::string>& lastWritten() const { return lastWritten_; }
  // Makes reads answer nothing and writes fail, as a broken clipboard would.
  void setBroken(bool broken) { broken_ = broken; }
  // While held, reads wait, as a clipboard owner slow to hand over
  // megabytes makes them; releasing answers them with the text held then.
  void holdReads() { holding_ = true; }
  void releaseReads();

 private:
  std::optional<std::string> system_;
  std::optional<std::string> lastWritten_;
  bool broken_ = false;
  bool holding_ = false;
  std::vector<ReadDone> heldReads_;
};

class RecordingWindow final : public WindowOps {
 public:
  void close() override { visible = false; }
  void minimize() override { minimized = true; }
  void toggleMaximize() override { maximized = !maximized; }
  void startDrag() override { ++drags; }

  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  int drags = 0;
};

class ScriptedDeepLinks final : public DeepLinkSource {
 public:
  void subscribe(Listener listener) override { listeners_.push_back(std::move(listener)); }
  void send(const std::vector<std::string>& urls);

 private:
  std::vector<Listener> listeners_;
};

// The instant `startMs` plus the virtual time the loop has run.
class VirtualClock final : public platform::Clock {
 public:
  VirtualClock(const platform::VirtualLoop& loop, std::int64_t startMs)
      : loop_(loop), startMs_(startMs) {}
  std::int64_t nowMs() const override { return startMs_ + loop_.now().count(); }

 private:
  const platform::VirtualLoop& loop_;
  std::int64_t startMs_;
};

}  // namespace quorvix::ui
