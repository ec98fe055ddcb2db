#include "data/real_disk.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvix::data {

namespace {

constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closing reports the last write errors of some file systems.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

class FlockLock final : public DiskLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::flock(fd_.get(), LOCK_UN); }

 private:
  UniqueFd fd_;
};

std::string failure(std::string_view what, const std::string& path) {
  return fmt::format("{} {}: {}", what, path, std::strerror(errno));
}

FileStamp stampOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::int64_t>(info.st_size),
          info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int retryOnInterrupt(auto call) {
  int status;
  do {
    status = call();
  } while (status < 0 && errno == EINTR);
  return status;
}

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::expected<std::optional<FileStamp>, std::string> RealDisk::stat(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(failure("cannot examine", path));
  }
  return stampOf(info);
}

std::expected<FileContent, DiskError> RealDisk::readFile(const std::string& path) {
  UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.valid()) return std::unexpected(DiskError{failure("cannot open", path), errno == ENOENT});
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return std::unexpected(DiskError{failure("cannot examine", path)});
  }
  FileContent content{{}, stampOf(info)};
  // Reading into a buffer of the file's size, and on past it should the file
  // have grown, keeps a large file to one allocation.
  std::size_t filled = 0;
  content.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  while (true) {
    if (filled == content.bytes.size()) content.bytes.resize(content.bytes.size() * 2);
    const ssize_t got =
        ::read(fd.get(), content.bytes.data() + filled, content.bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(DiskError{failure("cannot read", path)});
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.bytes.resize(filled);
  return content;
}

std::expected<void, std::string> RealDisk::makeDirectories(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return std::unexpected(failure("cannot create the folder", prefix));
    }
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(fmt::format("{} is not a folder", path));
  }
  return {};
}

std::expected<void, std::string> RealDisk::replaceFile(const std::string& path,
                                                       const ContentSource& content) {
  const std::string temporary = path + ".tmp";
  {
    UniqueFd fd(retryOnInterrupt([&] {
      return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
    }));
    if (!fd.valid()) return std::unexpected(failure("cannot create", temporary));
    // A temporary file left by an earlier process may have another mode.
    if (::fchmod(fd.get(), kFileMode) != 0)
      return std::unexpected(failure("cannot protect", temporary));
    bool written = true;
    content([&](std::string_view piece) { return written = writeAll(fd.get(), piece); });
    if (!written) return std::unexpected(failure("cannot write", temporary));
    if (retryOnInterrupt([&] { return ::fsync(fd.get()); }) != 0) {
      return std::unexpected(failure("cannot sync", temporary));
    }
    if (!fd.close()) return std::unexpected(failure("cannot write", temporary));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    return std::unexpected(failure("cannot replace", path));
  }
  const std::string folder = parentOf(path);
  UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid() || retryOnInterrupt([&] { return ::fsync(folderFd.get()); }) != 0) {
    return std::unexpected(failure("cannot sync the folder", folder));
  }
  return {};
}

std::expected<void, std::string> RealDisk::renameFile(const std::string& from,
                                                      const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(failure("cannot rename", from));
  }
  return {};
}

std::expected<void, std::string> RealDisk::removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(failure("cannot remove", path));
  }
  return {};
}

std::expected<std::unique_ptr<DiskLock>, std::string> RealDisk::lockFile(const std::string& path) {
  const int fd = retryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode); });
  if (fd < 0) return std::unexpected(failure("cannot open the lock", path));
  auto lock = std::make_unique<FlockLock>(fd);
  if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX); }) != 0) {
    return std::unexpected(failure("cannot lock", path));
  }
  return lock;
}

}  // namespace quorvix::data
