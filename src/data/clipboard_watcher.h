#pragma once

// The last 20 texts copied anywhere, newest first, kept in memory only. The
// clipboard is polled once a second; each new text is recorded with the
// tool that would recognise it, and the listeners get a copy of the list.
// A clipboard that counts its changes is read only after one, so that an
// idle watcher costs nothing however large the text it holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/loop.h"
#include "text/shared_text.h"
#include "tools/tool.h"

namespace quorvix::data {

inline constexpr std::size_t kClipboardHistoryLimit = 20;
inline constexpr std::size_t kClipboardTextUnits = 2000;

struct ClipboardEntry {
  std::string id;
  std::string text;  // the first 2000 UTF-16 code units of the copied text
  std::optional<std::string> detectedTool;
  std::int64_t timestamp = 0;  // ms since the Unix epoch

  friend bool operator==(const ClipboardEntry&, const ClipboardEntry&) = default;
};

class ClipboardWatcher {
 public:
  using Listener = std::function<void(std::vector<ClipboardEntry>)>;

  // Everything runs on `loop`'s thread; `env` gives the ids and the times.
  // The loop, the clipboard and `env`'s clock and random source must outlive
  // the watcher and its pending reads.
  ClipboardWatcher(platform::Loop& loop, platform::Clipboard& clipboard, tools::ToolEnv env);
  ~ClipboardWatcher();
  ClipboardWatcher(const ClipboardWatcher&) = delete;
  ClipboardWatcher& operator=(const ClipboardWatcher&) = delete;

  // Polls now and then every 1000 ms, and at once when the clipboard tells
  // of a change; a second start does nothing.
  void start();
  // The listener is called at each change, not at once. The answer removes
  // this registration.
  std::function<void()> subscribe(Listener listener);
  // One poll: a read of the clipboard, recorded when it completes; skipped
  // when the clipboard says nothing changed since the last read began.
  void poll();

  const std::vector<ClipboardEntry>& entries() const;

  // The whole text the clipboard holds, when the watcher read it and the
  // clipboard has told of no change since: a paste can then take it without
  // reading megabytes again. Nothing from a clipboard that does not count
  // its changes, or while a read is under way.
  std::optional<text::SharedText> currentText() const;

  // Gives `done` the clipboard's text on the loop's thread: the text held
  // when it is current, else that of the read under way since the last
  // change, else that of a poll begun now. A paste soon after a copy then
  // shares the watcher's read of megabytes instead of reading them again.
  // A clipboard that does not count its changes is simply read; `done` may
  // then run on any thread. The text is shared, not copied: it may be
  // megabytes.
  using TextDone = std::function<void(std::optional<text::SharedText>)>;
  void readCurrent(TextDone done);

 private:
  struct State;

  platform::Loop& loop_;
  platform::Clipboard& clipboard_;
  std::shared_ptr<State> state_;
  std::optional<platform::Loop::TimerId> timer_;
};

}  // namespace quorvix::data
