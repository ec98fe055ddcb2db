/*
 * Puts content on the clipboard with a real xclip process and checks what X11ClipboardReader
 * answers. Owner starts xclip and waits until its target is listed; readWithin turns the reader's
 * callback into a return value with a time limit. Freezing the xclip process imitates a program
 * that hangs while it owns the clipboard.
 */
#include "shell/x11_clipboard_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "shell/own_display.h"

extern char** environ;

namespace quorvix::shell {
namespace {

using Outcome = X11ClipboardReader::Outcome;
using std::chrono::milliseconds;
using std::chrono::seconds;

// xclip, in the foreground, owning the clipboard with `bytes` as `target`.
class Owner {
 public:
  Owner(const std::string& bytes, const std::string& target) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array, copied into
    // path_ afterwards.
    char path[] = "/tmp/quorvix-x11-owner-XXXXXX";
    const int fd = mkstemp(path);
    path_ = path;
    std::ofstream(path_, std::ios::binary) << bytes;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, path_.c_str(), O_RDONLY, 0);
    // With -quiet xclip stays in the foreground, so pid_ is the process that serves the clipboard
    // and the signals sent later reach it.
    const char* argv[] = {"xclip",        "-selection", "clipboard", "-t",
                          target.c_str(), "-quiet",     nullptr};
    posix_spawnp(&pid_, "xclip", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    offered_ = waitUntilOffered(target);
  }
  ~Owner() {
    if (pid_ > 0) {
      // A stopped process does not act on SIGTERM until it is continued, so without SIGCONT the
      // waitpid below would hang after freeze().
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(path_.c_str());
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  bool offered() const { return offered_; }
  // A stopped process keeps its connection to the display, so it still owns the clipboard but
  // answers no request.
  void freeze() const { kill(pid_, SIGSTOP); }

 private:
  static bool waitUntilOffered(const std::string& target) {
    const std::string ask =
        "xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx '" + target + "'";
    for (int tries = 0; tries < 100; ++tries) {
      if (std::system(ask.c_str()) == 0) return true;
      usleep(50'000);
    }
    return false;
  }

  std::string path_;
  pid_t pid_ = -1;
  bool offered_ = false;
};

// Blocks until the callback has delivered its result, which is moved out through the future.
X11ClipboardReader::Result readWithin(X11ClipboardReader& reader, seconds limit) {
  std::promise<X11ClipboardReader::Result> answered;
  auto answer = answered.get_future();
  reader.read([&](X11ClipboardReader::Result result) { answered.set_value(std::move(result)); });
  if (answer.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "no answer within " << limit.count() << " s";
    std::abort();  // the promise is still referenced by the reader's thread
  }
  return answer.get();
}

TEST(X11ClipboardReader, TakesPlainTextAndLeavesEveryOtherCaseToTheToolkit) {
  if (!ownDisplay()) GTEST_SKIP() << "needs a display of its own and xclip";
  ASSERT_TRUE(displayAnswers()) << "the display " << displayName() << " takes no client";
  struct Case {
    const char* name;
    std::string bytes;
    const char* target;
    Outcome outcome;
  };
  // The explicit length 3 keeps the bytes after the NUL. In "caf\xe9" the last byte opens a
  // multi-byte UTF-8 sequence that never follows.
  const Case cases[] = {
      {"a line of text", "héllo, wörld\n", "UTF8_STRING", Outcome::text},
      {"megabytes, handed over in increments", megabytesOfText(6), "UTF8_STRING", Outcome::text},
      {"a text under one increment", megabytesOfText(1).substr(0, 700'000), "UTF8_STRING",
       Outcome::text},
      {"a NUL inside", std::string("a\0b", 3), "UTF8_STRING", Outcome::askToolkit},
      {"bytes that are not UTF-8", "caf\xe9", "UTF8_STRING", Outcome::askToolkit},
      {"offered only as HTML", "<b>bold</b>", "text/html", Outcome::askToolkit},
  };
  // One reader serves the whole table, so it must cope with the clipboard changing owner between
  // reads.
  X11ClipboardReader reader(displayName());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Owner owner(c.bytes, c.target);
    ASSERT_TRUE(owner.offered());
    const auto result = readWithin(reader, seconds(20));
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == Outcome::text) {
      EXPECT_EQ(result.text.size(), c.bytes.size());
      EXPECT_TRUE(result.text == c.bytes);
    }
  }
}

TEST(X11ClipboardReader, AnOwnerThatNeverAnswersHoldsNeitherTheReadNorTheShutdown) {
  if (!ownDisplay()) GTEST_SKIP() << "needs a display of its own and xclip";
  ASSERT_TRUE(displayAnswers()) << "the display " << displayName() << " takes no client";
  const Owner owner("stuck", "UTF8_STRING");
  ASSERT_TRUE(owner.offered());
  owner.freeze();

  X11ClipboardReader impatient(displayName(), milliseconds(300));
  // The 300 ms limit ends the read with nothing, not askToolkit.
  EXPECT_EQ(readWithin(impatient, seconds(5)).outcome, Outcome::nothing);

  const auto start = std::chrono::steady_clock::now();
  {
    X11ClipboardReader patient(displayName(), seconds(60));
    patient.read({});
    // Gives the read time to get under way, so that the end of the scope has a waiting read to
    // interrupt.
    usleep(200'000);
  }
  // Far below the reader's own 60 s limit, so a destructor that sat out the wait would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(3));
}

}  // namespace
}  // namespace quorvix::shell
