#pragma once

// The desktop app's one logger: records at Info and above, to standard
// output and, when it can be opened, to a log file that is rotated at a
// few megabytes so that it never grows without end.

#include <memory>
#include <string>
#include <string_view>

namespace quorvix::shell {

class AppLogger {
 public:
  // Without `logFile`, or when the file cannot be opened, standard output
  // alone. Folders missing on the way to the file are created.
  explicit AppLogger(const std::string& logFile = {});
  ~AppLogger();
  AppLogger(const AppLogger&) = delete;
  AppLogger& operator=(const AppLogger&) = delete;

  void debug(std::string_view message);  // dropped: below Info
  void info(std::string_view message);
  void warn(std::string_view message);
  void error(std::string_view message);
  // A failure that ends the app: on standard error, where a terminal or a
  // service manager looks for it, and in the log file; not on standard
  // output, which may be a pipe meant for other records.
  void fatal(std::string_view message);

  // Where the file records go; empty when there is no file.
  const std::string& filePath() const { return filePath_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string filePath_;
};

}  // namespace quorvix::shell
