#include "data/data_file.h"

#include <fmt/format.h>

#include <atomic>
#include <future>

#include "data/data_file_text.h"
#include "data/history.h"
#include "data/history_payloads.h"
#include "platform/background_thread.h"

namespace quorvix::data {

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

DataFile::DataFile(std::shared_ptr<DiskInterface> disk, std::string path,
                   const platform::Clock& clock)
    : disk_(std::move(disk)),
      path_(std::move(path)),
      folder_(folderOf(path_)),
      lockPath_(path_ + ".lock"),
      clock_(clock),
      payloads_(disk_, PayloadStore::folderBeside(path_)),
      writer_([this] {
        platform::yieldToInteractiveThreads();
        run();
      }) {}

DataFile::~DataFile() {
  {
    const std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueChanged_.notify_one();
  writer_.join();
}

void DataFile::whenLoaded(std::function<void()> done) {
  enqueue({.notify = std::move(done)});
}

KeyValue DataFile::readKey(std::string_view key) const {
  const std::lock_guard lock(valuesMutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return nullptr;
  return found->second;
}

void DataFile::writeKey(std::string key, json::JsonValue value, DataDone done) {
  updateKey(
      std::move(key),
      [value = std::move(value)](json::JsonValue& current) mutable -> DataResult {
        current = std::move(value);
        return {};
      },
      std::move(done));
}

void DataFile::updateKey(std::string key, KeyUpdate update, DataDone done) {
  enqueue({.key = std::move(key), .update = std::move(update), .done = std::move(done)});
}

void DataFile::readPayload(std::string name,
                           std::function<void(std::expected<std::string, std::string>)> done) {
  enqueue({.notify = [this, name = std::move(name), done = std::move(done)] {
    // The lock keeps another process's save from removing it meanwhile.
    auto locked = disk_->lockFile(lockPath_);
    if (!locked) return done(std::unexpected(std::move(locked.error())));
    done(payloads_.load(name));
  }});
}

DataResult DataFile::flush() {
  std::promise<DataResult> saved;
  auto result = saved.get_future();
  enqueue({.done = [&saved](DataResult outcome) { saved.set_value(std::move(outcome)); }});
  return result.get();
}

void DataFile::enqueue(Task task) {
  {
    const std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(task));
    ++requestsQueued_;
  }
  queueChanged_.notify_one();
}

std::uint64_t DataFile::requestsQueued() const {
  const std::lock_guard lock(queueMutex_);
  return requestsQueued_;
}

void DataFile::run() {
  load();
  while (true) {
    std::vector<Task> batch;
    {
      std::unique_lock lock(queueMutex_);
      queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      batch.swap(queue_);
    }
    process(batch);
  }
  // The save at exit: anything an earlier save failed to write.
  std::vector<Task> last(1);
  last.front().done = [](DataResult) {};
  process(last);
}

void DataFile::load() {
  auto content = disk_->readFile(path_);
  if (!content) return;  // missing or unreadable: start empty; the first save sets it aside
  auto members = readDataFileText(std::move(content->bytes));
  if (!members) return;
  {
    const std::lock_guard lock(valuesMutex_);
    for (auto& [key, value] : *members) {
      noteLargeInlineTexts(key, value);
      values_[key] = std::make_shared<json::JsonValue>(std::move(value));
    }
  }
  knownStamp_ = content->stamp;
}

void DataFile::process(std::vector<Task>& batch) {
  bool changes = false;
  bool flushes = false;
  for (const Task& task : batch) {
    changes = changes || static_cast<bool>(task.update);
    flushes = flushes || (!task.update && task.done);
  }

  DataResult diskResult;
  std::unique_ptr<DiskLock> fileLock;
  const bool touchesDisk = changes || (flushes && !unsaved_.empty());
  if (touchesDisk) {
    diskResult = disk_->makeDirectories(folder_);
    if (diskResult) {
      auto locked = disk_->lockFile(lockPath_);
      if (locked) {
        fileLock = std::move(*locked);
        diskResult = refreshFromDisk();
      } else {
        diskResult = std::unexpected(std::move(locked.error()));
      }
    }
  }

  std::vector<DataResult> outcomes(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch[i].update) outcomes[i] = apply(batch[i]);
  }
  // Only under the lock: a batch that merely waited for the loading leaves
  // what is unsaved (a history still to be moved out, say) to the next one.
  if (touchesDisk && diskResult && !unsaved_.empty()) diskResult = save();
  fileLock.reset();

  for (std::size_t i = 0; i < batch.size(); ++i) {
    Task& task = batch[i];
    if (task.notify) task.notify();
    if (!task.done) continue;
    task.done(outcomes[i] ? diskResult : outcomes[i]);
  }
}

DataResult DataFile::apply(const Task& task) {
  std::shared_ptr<json::JsonValue> shared;
  {
    const std::lock_guard lock(valuesMutex_);
    auto found = values_.find(task.key);
    if (found == values_.end()) {
      json::JsonValue value;
      DataResult changed = task.update(value);
      if (!changed) return changed;
      values_.emplace(task.key, std::make_shared<json::JsonValue>(std::move(value)));
      unsaved_.insert(task.key);
      return {};
    }
    // Readers take their references under this lock, so a value that the map
    // alone holds has no reader and can be changed in place: a long list
    // gains an element without being copied.
    if (found->second.use_count() == 1) {
      // Pairs with the release of the last reader's reference, so that its
      // reads come before these writes.
      std::atomic_thread_fence(std::memory_order_acquire);
      DataResult changed = task.update(*found->second);
      if (changed) unsaved_.insert(task.key);
      return changed;
    }
    shared = found->second;
  }
  // A reader still holds the value: change a copy, made outside the lock.
  auto copy = std::make_shared<json::JsonValue>(*shared);
  shared.reset();
  DataResult changed = task.update(*copy);
  if (!changed) return changed;
  {
    const std::lock_guard lock(valuesMutex_);
    values_[task.key] = std::move(copy);
  }
  unsaved_.insert(task.key);
  return {};
}

DataResult DataFile::refreshFromDisk() {
  auto stamp = disk_->stat(path_);
  if (!stamp) return std::unexpected(std::move(stamp.error()));
  if (!*stamp) {
    knownStamp_.reset();
    return {};
  }
  if (knownStamp_ == **stamp) return {};

  auto content = disk_->readFile(path_);
  if (!content) {
    if (content.error().missing) {
      knownStamp_.reset();
      return {};
    }
    return setAside();
  }
  const FileStamp readStamp = content->stamp;
  auto members = readDataFileText(std::move(content->bytes));
  if (!members) return setAside();
  {
    const std::lock_guard lock(valuesMutex_);
    for (auto& [key, value] : *members) {
      if (unsaved_.contains(key)) continue;
      noteLargeInlineTexts(key, value);
      values_[key] = std::make_shared<json::JsonValue>(std::move(value));
    }
  }
  knownStamp_ = readStamp;
  return {};
}

// The user's file is never overwritten unread: a file that cannot be read or
// parsed moves out of the way first, and the save fails if it cannot.
DataResult DataFile::setAside() {
  const std::string base = fmt::format("{}.corrupt-{}", path_, clock_.nowMs());
  std::string name = base;
  for (int attempt = 1;; ++attempt) {
    auto existing = disk_->stat(name);
    if (!existing) return std::unexpected(std::move(existing.error()));
    if (!*existing) break;
    name = fmt::format("{}-{}", base, attempt);
  }
  auto renamed = disk_->renameFile(path_, name);
  if (!renamed) return renamed;
  knownStamp_.reset();
  return {};
}

// A history written before payloads existed, or by a save that could not
// store them, holds large texts inline; counting it as unsaved makes the next
// save move them out.
void DataFile::noteLargeInlineTexts(const std::string& key, const json::JsonValue& value) {
  if (key == kHistoryKey && hasLargeInlineTexts(value)) unsaved_.insert(key);
}

// Runs with the lock held, before the history is written: each payload is
// synced before the file that names it replaces the old one.
void DataFile::moveOutLargeTexts() {
  if (!unsaved_.contains(kHistoryKey)) return;
  {
    // Let go before the change: a value that a reader holds is changed as a
    // copy, and this one holds the very texts of megabytes to be moved out.
    const KeyValue history = readKey(kHistoryKey);
    if (!history || !hasLargeInlineTexts(*history)) return;
  }
  Task move{.key = std::string(kHistoryKey), .update = [this](json::JsonValue& value) {
              // A text that cannot be stored stays inline and is tried again
              // at the next save; the entries moved so far are whole.
              (void)moveLargeTexts(value, payloads_);
              return DataResult{};
            }};
  (void)apply(move);
}

DataResult DataFile::save() {
  moveOutLargeTexts();
  const bool historyWritten = unsaved_.contains(kHistoryKey);
  std::vector<StoredMember> members;
  {
    const std::lock_guard lock(valuesMutex_);
    members.reserve(values_.size());
    for (const auto& [key, value] : values_) members.emplace_back(key, value);
  }
  // Serialised outside the lock, as it is written: only this thread changes
  // values.
  auto replaced = disk_->replaceFile(
      path_, [&members](const ContentSink& sink) { writeDataFileText(std::move(members), sink); });
  if (!replaced) return replaced;
  unsaved_.clear();
  auto stamp = disk_->stat(path_);
  knownStamp_ = stamp && *stamp ? std::optional(**stamp) : std::nullopt;
  if (historyWritten) {
    // Payloads of entries cut or cleared. The file on disk names only what
    // the history now holds, so nothing it refers to goes.
    const KeyValue history = readKey(kHistoryKey);
    (void)payloads_.keepOnly(history ? payloadNames(*history)
                                     : std::set<std::string, std::less<>>{});
  }
  return {};
}

std::shared_ptr<DataFile> openDataFile(std::shared_ptr<DiskInterface> disk, std::string path,
                                       const platform::Clock& clock) {
  return std::make_shared<DataFile>(std::move(disk), std::move(path), clock);
}

}  // namespace quorvix::data
