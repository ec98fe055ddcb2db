/*
 * Keeps contents, folders, held locks and counters behind one mutex, so a test can inspect them
 * while other threads use the disk. Tests prepare it with setFile and the failure flags, then look
 * at the outcome through getters that ignore those flags. Operations report failure as returned
 * errors and change no stored file when they do. The locks from lockFile are separate from the
 * mutex: each lasts as long as the returned object, which must not outlive the disk.
 */
#pragma once

// An in-memory disk for the data-file tests: files are whole strings, every
// replacement makes a new inode, any operation can be made to fail, and the
// locks exclude each other as flock locks of two processes do.

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/disk_interface.h"

namespace quorvix::data {

class FakeDisk final : public DiskInterface {
 public:
  // Failures to inject, by operation.
  bool failStat = false;
  bool failRead = false;
  bool failMakeDirectories = false;
  bool failReplace = false;
  bool failRename = false;
  bool failRemove = false;
  bool failLock = false;
  bool failList = false;

  // Acts like a change from outside: the path gets a new inode, but replacements() does not count
  // it and no folder is recorded.
  void setFile(const std::string& path, std::string content) {
    const std::lock_guard lock(mutex_);
    files_[path] = {std::move(content), nextInode_++};
  }
  // Returns a copy made under the mutex, so the caller can keep it while the disk changes.
  std::optional<std::string> file(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second.content;
  }
  std::set<std::string> paths() const {
    const std::lock_guard lock(mutex_);
    std::set<std::string> names;
    for (const auto& [path, file] : files_) names.insert(path);
    return names;
  }
  int replacements() const {
    const std::lock_guard lock(mutex_);
    return replacements_;
  }
  int reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
  }
  std::set<std::string> folders() const {
    const std::lock_guard lock(mutex_);
    return folders_;
  }

  std::expected<std::optional<FileStamp>, std::string> stat(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    if (failStat) return std::unexpected("stat failed: " + path);
    const auto found = files_.find(path);
    // A missing file is a successful answer without a stamp, not an error.
    if (found == files_.end()) return std::nullopt;
    return stampOf(found->second);
  }

  std::expected<FileContent, DiskError> readFile(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    // Counted before anything can fail, so reads() gives attempts, while replacements() gives
    // successes only.
    ++reads_;
    if (failRead) return std::unexpected(DiskError{"read failed: " + path});
    const auto found = files_.find(path);
    // The second member is set for a missing file and left at its default for an injected failure.
    if (found == files_.end()) return std::unexpected(DiskError{"no such file: " + path, true});
    return FileContent{found->second.content, stampOf(found->second)};
  }

  std::expected<void, std::string> makeDirectories(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    if (failMakeDirectories) return std::unexpected("mkdir failed: " + path);
    // Records just the path asked for, not its parents. The file operations here do not require a
    // folder to exist.
    folders_.insert(path);
    return {};
  }

  std::expected<void, std::string> replaceFile(const std::string& path,
                                               const ContentSource& source) override {
    std::string content;
    // Collects the content before taking the mutex, so a source that itself uses the disk cannot
    // deadlock. It also runs when failReplace is set.
    source([&content](std::string_view piece) {
      content.append(piece);
      return true;
    });
    const std::lock_guard lock(mutex_);
    if (failReplace) return std::unexpected("no space left: " + path);
    // Content and inode change together under the mutex, so a reader sees the old file or the new
    // one, never a mix.
    files_[path] = {std::move(content), nextInode_++};
    ++replacements_;
    return {};
  }

  std::expected<void, std::string> renameFile(const std::string& from,
                                              const std::string& to) override {
    const std::lock_guard lock(mutex_);
    if (failRename) return std::unexpected("rename failed: " + from);
    const auto found = files_.find(from);
    if (found == files_.end()) return std::unexpected("no such file: " + from);
    // Overwrites any file at the target and carries the inode along. Adding an entry to a std::map
    // keeps iterators valid, so found can still be erased afterwards.
    files_[to] = std::move(found->second);
    files_.erase(found);
    return {};
  }

  std::expected<std::vector<std::string>, std::string> listFolder(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    if (failList) return std::unexpected("list failed: " + path);
    std::vector<std::string> names;
    const std::string prefix = path + "/";
    // The map is sorted, so paths with the prefix lie next to each other. For /d, the file /d/a
    // gives a, while /d/s/b is skipped because s/b still has a slash. An unknown folder gives an
    // empty list.
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix);
         ++it) {
      const std::string name = it->first.substr(prefix.size());
      if (name.find('/') == std::string::npos) names.push_back(name);
    }
    return names;
  }

  std::expected<void, std::string> removeFile(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    if (failRemove) return std::unexpected("remove failed: " + path);
    // Removing a path that is not there succeeds too.
    files_.erase(path);
    return {};
  }

  std::expected<std::unique_ptr<DiskLock>, std::string> lockFile(const std::string& path) override {
    std::unique_lock lock(mutex_);
    if (failLock) return std::unexpected("lock failed: " + path);
    // The wait releases the mutex, so the holder can get in to unlock. A thread that asks again
    // for a path it already holds waits forever.
    unlocked_.wait(lock, [&] { return !locked_.contains(path); });
    locked_.insert(path);
    return std::make_unique<Lock>(*this, path);
  }

 private:
  struct File {
    std::string content;
    std::uint64_t inode = 0;
  };

  class Lock final : public DiskLock {
   public:
    Lock(FakeDisk& disk, std::string path) : disk_(disk), path_(std::move(path)) {}
    ~Lock() override {
      {
        const std::lock_guard lock(disk_.mutex_);
        disk_.locked_.erase(path_);
      }
      // All waiters share one condition variable whatever their path, so waking just one could
      // pick a thread waiting for another file. The mutex is released first so that woken threads
      // can take it.
      disk_.unlocked_.notify_all();
    }

   private:
    FakeDisk& disk_;
    std::string path_;
  };

  // Only inode and size vary, so a rewrite of the same length shows up through the inode alone.
  static FileStamp stampOf(const File& file) {
    return {1, file.inode, static_cast<std::int64_t>(file.content.size()), 0, 0};
  }

  // Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::condition_variable unlocked_;
  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  std::set<std::string> locked_;
  // Starts at 1, so a stored file never has the 0 that File defaults to.
  std::uint64_t nextInode_ = 1;
  int replacements_ = 0;
  int reads_ = 0;
};

}  // namespace quorvix::data
