#pragma once

// The user's data file, quorvix.json: one JSON object whose members are the
// keys (history, favorites, aliases, pipelines, theme, onboarded, and any
// other key found in the file, kept as it is).
//
// Reads are answered from memory. Every change runs on the file's writer
// thread, one at a time, as a step on the key's latest value: the writer
// takes the lock file beside the data file, reads the file again when
// another process has replaced it since (adopting its keys, except those
// this process has changed and not yet saved), applies the change and
// saves. So the launcher and qx can both change the file without undoing
// each other, and a read-modify-write of a list never loses a change that
// came just before it. Changes waiting together are saved together.
//
// The history's large texts are kept beside the file (history_payloads.h):
// each save moves those of a changed history out first, and a save that
// wrote the history removes the payloads no entry names any more.
//
// A save replaces the file atomically. A file that cannot be read or parsed
// is renamed to "quorvix.json.corrupt-<ms>" before the first save replaces
// it. Completions run on the writer thread; they must not destroy the
// DataFile.

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/disk_interface.h"
#include "data/payload_store.h"
#include "json/json_value.h"
#include "platform/clock.h"

namespace quorvix::data {

using DataResult = std::expected<void, std::string>;
using DataDone = std::function<void(DataResult)>;
// A change of one key's value (null when the key is absent). A failing
// change must leave the value as it found it.
using KeyUpdate = std::function<DataResult(json::JsonValue& value)>;
// A key's value as it was when read; never changed afterwards.
using KeyValue = std::shared_ptr<const json::JsonValue>;

class DataFile {
 public:
  // Starts the writer thread, whose first task reads the file. `clock`
  // names set-aside files and must outlive the DataFile.
  DataFile(std::shared_ptr<DiskInterface> disk, std::string path, const platform::Clock& clock);
  // Saves what is still unsaved, then stops the writer.
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const std::string& path() const { return path_; }

  // Calls `done` on the writer thread once the file has been read.
  void whenLoaded(std::function<void()> done);

  // The key's value, or nothing when the key is absent (every key, until the
  // file has been read). Sees every change whose completion has run; never
  // waits for the disk.
  KeyValue readKey(std::string_view key) const;

  // Sets the key; `done` runs once the file holding it is on disk, or with
  // the error that stopped the save (the value then stays set in memory and
  // the next save writes it).
  void writeKey(std::string key, json::JsonValue value, DataDone done = {});
  // A read-modify-write of one key; `done` as for writeKey, or with the
  // change's own error (nothing changed then).
  void updateKey(std::string key, KeyUpdate update, DataDone done = {});

  // Reads a payload that a history entry names, on the writer thread and
  // under the file's lock; `done` runs there.
  void readPayload(std::string name,
                   std::function<void(std::expected<std::string, std::string>)> done);

  // Waits until every change made so far is on disk, trying once more to save
  // what an earlier save failed to write. Not from a completion.
  DataResult flush();

  // How many requests (changes, flushes, waits for the loading) were ever
  // queued. A caller whose flush returned after it saw a count knows that
  // nothing queued up to that count is still waiting.
  std::uint64_t requestsQueued() const;

 private:
  struct Task {
    std::string key;
    KeyUpdate update;              // a change
    DataDone done;                 // a change or a flush
    std::function<void()> notify;  // a wait for the loading
  };

  void enqueue(Task task);
  void run();
  void load();
  void process(std::vector<Task>& batch);
  DataResult apply(const Task& task);
  DataResult refreshFromDisk();
  DataResult setAside();
  DataResult save();
  void noteLargeInlineTexts(const std::string& key, const json::JsonValue& value);
  void moveOutLargeTexts();

  const std::shared_ptr<DiskInterface> disk_;
  const std::string path_;
  const std::string folder_;
  const std::string lockPath_;
  const platform::Clock& clock_;
  PayloadStore payloads_;  // writer thread only

  mutable std::mutex valuesMutex_;
  // Values are replaced, or changed in place only while no reader holds them.
  std::map<std::string, std::shared_ptr<json::JsonValue>, std::less<>> values_;

  // Writer thread only.
  std::set<std::string, std::less<>> unsaved_;
  std::optional<FileStamp> knownStamp_;  // of the file as this process last read or wrote it

  mutable std::mutex queueMutex_;
  std::uint64_t requestsQueued_ = 0;
  std::condition_variable queueChanged_;
  std::vector<Task> queue_;
  bool stopping_ = false;
  std::thread writer_;  // last: starts once everything above exists
};

// The DataFile for `path`; the owner keeps one per process.
std::shared_ptr<DataFile> openDataFile(std::shared_ptr<DiskInterface> disk, std::string path,
                                       const platform::Clock& clock);

}  // namespace quorvix::data
