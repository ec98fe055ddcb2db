#include "shell/app_logger.h"

#include <fmt/core.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quorvix::shell {

namespace {

constexpr std::size_t kLogFileBytes = 2 * 1024 * 1024;
constexpr std::size_t kKeptLogFiles = 3;

}  // namespace

struct AppLogger::Impl {
  // Not registered with spdlog's process-wide registry: the logger belongs
  // to the app that made it.
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::logger> fileOnly;  // none without a file
};

AppLogger::AppLogger(const std::string& logFile) : impl_(std::make_unique<Impl>()) {
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<spdlog::sinks::stdout_sink_mt>()};
  if (!logFile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(logFile).parent_path(), ignored);
    try {
      auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(logFile, kLogFileBytes,
                                                                         kKeptLogFiles);
      sinks.push_back(file);
      impl_->fileOnly = std::make_shared<spdlog::logger>("quorvix", file);
      filePath_ = logFile;
    } catch (const spdlog::spdlog_ex&) {
      // An unwritable log folder costs the file, never the app.
    }
  }
  impl_->logger = std::make_shared<spdlog::logger>("quorvix", sinks.begin(), sinks.end());
  for (auto* logger : {impl_->logger.get(), impl_->fileOnly.get()}) {
    if (logger == nullptr) continue;
    logger->set_level(spdlog::level::info);
    // Every record reaches the file at once: the app may be killed, not quit.
    logger->flush_on(spdlog::level::info);
  }
}

AppLogger::~AppLogger() = default;

void AppLogger::debug(std::string_view message) {
  impl_->logger->debug(message);
}

void AppLogger::info(std::string_view message) {
  impl_->logger->info(message);
}

void AppLogger::warn(std::string_view message) {
  impl_->logger->warn(message);
}

void AppLogger::error(std::string_view message) {
  impl_->logger->error(message);
}

void AppLogger::fatal(std::string_view message) {
  fmt::print(stderr, "quorvix: {}\n", message);
  std::fflush(stderr);
  if (impl_->fileOnly) impl_->fileOnly->error(message);
}

}  // namespace quorvix::shell
