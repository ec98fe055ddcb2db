#include "data/clipboard_watcher.h"

#include <algorithm>

#include "data/record_id.h"
#include "engine/tool_registry.h"
#include "text/utf16.h"

namespace quorvix::data {

namespace {

constexpr std::chrono::milliseconds kPollInterval{1000};

// The stored cut of a copied text. A cut through a surrogate pair drops the
// pair's first half rather than keeping half a character.
std::string storedText(const std::string& copied) {
  std::string text = text::utf16Prefix(copied, kClipboardTextUnits);
  const std::size_t size = text.size();
  if (size >= 3 && static_cast<unsigned char>(text[size - 3]) == 0xED &&
      static_cast<unsigned char>(text[size - 2]) >= 0xA0) {
    text.resize(size - 3);
  }
  return text;
}

}  // namespace

struct ClipboardWatcher::State {
  tools::ToolEnv env;
  std::vector<ClipboardEntry> entries;
  // Shared with the pastes that take it.
  text::SharedText lastSeen;
  // The clipboard's change count when the last read began.
  std::optional<std::uint64_t> readAtChange;
  // The change count of the read that left `lastSeen` the clipboard's text.
  std::optional<std::uint64_t> heldAtChange;
  // The change count at which the read under way began, if one is.
  std::optional<std::uint64_t> readingAtChange;
  // Those waiting for the read begun at a change count.
  std::vector<std::pair<std::uint64_t, TextDone>> waiting;
  std::uint64_t nextListenerId = 0;
  std::vector<std::pair<std::uint64_t, Listener>> listeners;

  // A new text joins the list, newest first.
  void record(const text::SharedText& copied) {
    const tools::Tool* detected = engine::detectTool(copied.view());
    ClipboardEntry entry{newRecordId(env.random), storedText(copied.str()),
                         detected ? std::optional(std::string(detected->id)) : std::nullopt,
                         env.clock.nowMs()};
    entries.insert(entries.begin(), std::move(entry));
    if (entries.size() > kClipboardHistoryLimit) entries.resize(kClipboardHistoryLimit);
    // A listener may subscribe or unsubscribe while being told.
    const auto listeners = this->listeners;
    for (const auto& [id, listener] : listeners) listener(entries);
  }

  // Answers a paste waiting for this read first; a new text is recorded in a
  // task of its own after it, since finding its tool may take a while on
  // megabytes and the paste need not wait for that.
  void readDone(std::optional<std::uint64_t> change, std::optional<text::SharedText> copied,
                platform::Loop& loop, std::weak_ptr<State> self) {
    const bool holdsText = copied && !copied->empty();
    if (holdsText && *copied != lastSeen) {
      lastSeen = std::move(*copied);
      loop.post([self = std::move(self), copied = lastSeen] {
        if (const auto state = self.lock()) state->record(copied);
      });
    }
    if (!change) return;
    if (holdsText && change == readAtChange) heldAtChange = change;
    if (change == readingAtChange) readingAtChange.reset();
    // `lastSeen` is the text read whether or not it was new.
    std::vector<TextDone> served;
    std::erase_if(waiting, [&](auto& entry) {
      if (entry.first != *change) return false;
      served.push_back(std::move(entry.second));
      return true;
    });
    for (auto& done : served) done(holdsText ? std::optional(lastSeen) : std::nullopt);
  }
};

ClipboardWatcher::ClipboardWatcher(platform::Loop& loop, platform::Clipboard& clipboard,
                                   tools::ToolEnv env)
    : loop_(loop), clipboard_(clipboard), state_(std::make_shared<State>(State{env})) {}

ClipboardWatcher::~ClipboardWatcher() {
  if (timer_) loop_.cancelTimer(*timer_);
}

void ClipboardWatcher::start() {
  if (timer_) return;
  timer_ = loop_.startRepeatingTimer(kPollInterval, [this] { poll(); });
  // A new copy is read at its notice rather than at the next poll: a text
  // of megabytes takes a second or two to arrive, and a paste soon after
  // the copy waits for it. A read under way is left to finish; the next
  // poll reads what came meanwhile.
  clipboard_.onChange([this, weak = std::weak_ptr<State>(state_)] {
    if (!weak.expired() && !state_->readingAtChange) poll();
  });
  poll();
}

std::function<void()> ClipboardWatcher::subscribe(Listener listener) {
  const std::uint64_t id = state_->nextListenerId++;
  state_->listeners.emplace_back(id, std::move(listener));
  return [weak = std::weak_ptr<State>(state_), id] {
    if (const auto state = weak.lock()) {
      std::erase_if(state->listeners, [id](const auto& entry) { return entry.first == id; });
    }
  };
}

void ClipboardWatcher::poll() {
  // Taken before the read: a change that lands while the read is under way
  // moves the count past it, and the next poll reads again.
  const auto change = clipboard_.changeCount();
  if (change && change == state_->readAtChange) return;
  state_->readAtChange = change;
  state_->heldAtChange.reset();
  state_->readingAtChange = change;
  // The read may complete on another thread; the recording is one step on
  // the loop's thread, so two reads of the same text cannot both record it.
  auto answer = [weak = std::weak_ptr<State>(state_), &loop = loop_,
                 change](std::optional<text::SharedText> copied) {
    loop.post([weak, &loop, change, copied = std::move(copied)]() mutable {
      if (const auto state = weak.lock()) state->readDone(change, std::move(copied), loop, weak);
    });
  };
  // The app's own copy is taken as it is rather than read back.
  if (auto own = clipboard_.ownText()) {
    answer(text::SharedText(std::move(own)));
    return;
  }
  auto done = [answer = std::move(answer)](std::optional<std::string> copied) {
    answer(copied ? std::optional(text::SharedText(std::move(*copied))) : std::nullopt);
  };
  // Without a count, each poll reads: only news is wanted then, and no text
  // stands for none. With one, the text is wanted for a paste to take.
  if (change) {
    clipboard_.readText(std::move(done));
  } else {
    clipboard_.readNewText(std::move(done));
  }
}

void ClipboardWatcher::readCurrent(TextDone done) {
  const auto change = clipboard_.changeCount();
  if (!change) {
    clipboard_.readText([done = std::move(done)](std::optional<std::string> text) {
      if (!text) return done(std::nullopt);
      done(text::SharedText(std::move(*text)));
    });
    return;
  }
  if (auto held = currentText()) {
    done(std::move(held));
    return;
  }
  if (change != state_->readingAtChange) poll();
  if (change == state_->readingAtChange) {
    state_->waiting.emplace_back(*change, std::move(done));
    return;
  }
  // A read at this very change completed without a text (an image, say).
  done(std::nullopt);
}

std::optional<text::SharedText> ClipboardWatcher::currentText() const {
  const auto change = clipboard_.changeCount();
  if (!change || change != state_->heldAtChange) return std::nullopt;
  return state_->lastSeen;
}

const std::vector<ClipboardEntry>& ClipboardWatcher::entries() const {
  return state_->entries;
}

}  // namespace quorvix::data
