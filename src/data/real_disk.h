#pragma once

#include "data/disk_interface.h"

namespace quorvix::data {

// The operating system's files. A replacement goes through "<path>.tmp":
// written, synced, renamed over the file, and the folder synced, so that the
// new name is durable too. Locks are flock(2) locks.
class RealDisk final : public DiskInterface {
 public:
  std::expected<std::optional<FileStamp>, std::string> stat(const std::string& path) override;
  std::expected<FileContent, DiskError> readFile(const std::string& path) override;
  std::expected<void, std::string> makeDirectories(const std::string& path) override;
  std::expected<void, std::string> replaceFile(const std::string& path,
                                               const ContentSource& content) override;
  std::expected<void, std::string> renameFile(const std::string& from,
                                              const std::string& to) override;
  std::expected<void, std::string> removeFile(const std::string& path) override;
  std::expected<std::unique_ptr<DiskLock>, std::string> lockFile(const std::string& path) override;
};

}  // namespace quorvix::data
