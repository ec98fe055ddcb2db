#pragma once

// The few file operations the data file needs, behind an interface so that
// tests can run it over an in-memory disk and make any step fail.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvix::data {

// What tells one version of a file from another: a file replaced by rename
// is a new inode, and one written in place changes its times.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct FileContent {
  std::string bytes;
  FileStamp stamp;  // of the file these bytes were read from
};

struct DiskError {
  std::string message;
  bool missing = false;  // the file does not exist
};

// A file's new content, written piece by piece: the source calls the sink
// with each piece and stops when the sink answers false (a failed write).
using ContentSink = std::function<bool(std::string_view piece)>;
using ContentSource = std::function<void(const ContentSink& sink)>;

// Held while an advisory lock is taken; dropping it releases the lock.
class DiskLock {
 public:
  virtual ~DiskLock() = default;
};

class DiskInterface {
 public:
  virtual ~DiskInterface() = default;

  // No stamp when the file does not exist.
  virtual std::expected<std::optional<FileStamp>, std::string> stat(const std::string& path) = 0;
  virtual std::expected<FileContent, DiskError> readFile(const std::string& path) = 0;
  // Creates the folder and any missing parents, each with mode 0700.
  virtual std::expected<void, std::string> makeDirectories(const std::string& path) = 0;
  // Gives the file the content that `content` hands to its sink piece by
  // piece, with mode 0600: a reader or a crash sees the old content or the
  // new one, never a part. Writers must hold the file's lock, since they
  // share one temporary file.
  virtual std::expected<void, std::string> replaceFile(const std::string& path,
                                                       const ContentSource& content) = 0;
  virtual std::expected<void, std::string> renameFile(const std::string& from,
                                                      const std::string& to) = 0;
  // Succeeds when no file is left at `path`, also when there was none.
  virtual std::expected<void, std::string> removeFile(const std::string& path) = 0;
  // Waits for an exclusive advisory lock on the lock file `path` (created if
  // missing); processes that share the data file take it around each save.
  virtual std::expected<std::unique_ptr<DiskLock>, std::string> lockFile(
      const std::string& path) = 0;
};

}  // namespace quorvix::data
