/*
 * Checks where AppLogger sends a record, by level, among standard output, standard error and its
 * log file, and that it carries on when the file cannot be opened. Each case gets a fresh folder
 * and logger, writes one record through a member pointer while both streams are captured, then
 * compares all three places.
 */
#include "shell/app_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/node_oracle.h"

namespace quorvix::shell {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(AppLogger, SendsEachRecordWhereItBelongs) {
  struct Case {
    std::string_view name;
    void (AppLogger::*write)(std::string_view);
    std::string_view message;
    std::string_view line;  // as it ends in the file and on standard output
    bool toStdout;
    bool toStderr;
    bool toFile;
  };
  // The debug line has no level tag, so its suffix would match the record under whatever tag it
  // was written.
  const Case kCases[] = {
      {"debug is below the level", &AppLogger::debug, "a debug record", "] a debug record\n", false,
       false, false},
      {"info", &AppLogger::info, "Installed qx CLI to /usr/local/bin/qx",
       "[quorvix] [info] Installed qx CLI to /usr/local/bin/qx\n", true, false, true},
      {"warn", &AppLogger::warn, "a warning", "[quorvix] [warning] a warning\n", true, false, true},
      {"braces are text, not a format", &AppLogger::error, "failed: {not a format} {}",
       "[quorvix] [error] failed: {not a format} {}\n", true, false, true},
      {"a fatal failure skips standard output", &AppLogger::fatal,
       "running the application failed: no display",
       "[quorvix] [error] running the application failed: no display\n", false, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    // The state folder of a new user does not exist yet.
    const std::string file = dir.file("state/ai.quorvix.mac/quorvix.log");
    // Opening the log has to create both missing parent folders, or filePath would not equal the
    // path asked for.
    AppLogger logger(file);
    EXPECT_EQ(logger.filePath(), file);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    (logger.*c.write)(c.message);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // On disk at once, while the logger lives: a killed app leaves its
    // last lines.
    const std::string written = readFile(file);
    EXPECT_EQ(out.ends_with(c.line), c.toStdout) << out;
    // Standard error is compared whole, unlike the other two: a fatal message appears there with
    // only the program's name before it, and nothing else may be printed.
    EXPECT_EQ(err == "quorvix: " + std::string(c.message) + "\n", c.toStderr) << err;
    EXPECT_EQ(written.ends_with(c.line), c.toFile) << written;
  }
}

TEST(AppLogger, GoesOnWithoutAFileItCannotOpen) {
  const TempDir dir;
  std::filesystem::create_directories(dir.file("taken"));
  // One path is an existing directory, which cannot be opened as a file, and the other is empty.
  // Both must leave filePath empty, and the info call must then return normally.
  for (const std::string& file : {dir.file("taken"), std::string()}) {
    SCOPED_TRACE(file);
    AppLogger logger(file);
    EXPECT_EQ(logger.filePath(), "");
    logger.info("still logs to standard output");
  }
}

}  // namespace
}  // namespace quorvix::shell
