/*
 * Offers text through X11ClipboardOwner and pastes it back with xclip as a separate process, so
 * the selection protocol is exercised between real clients. The fixture opens one owner per test
 * on a display of the tests' own. One test reads through X11ClipboardReader instead, and the last
 * one takes the clipboard away and back before dropping the owner.
 */
#include "shell/x11_clipboard_owner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "shell/own_display.h"
#include "shell/x11_clipboard_reader.h"

namespace quorvix::shell {
namespace {

using std::chrono::seconds;

// What `command` prints, or nothing when it fails.
std::optional<std::string> output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char block[65536];
  while (const std::size_t got = std::fread(block, 1, sizeof block, pipe)) out.append(block, got);
  const int status = pclose(pipe);
  // A refused paste shows up as a failing xclip, which must stay distinct from a paste that
  // succeeds with empty text.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> pasted(const std::string& target = "UTF8_STRING") {
  // The quotes keep the shell from ending the command at the semicolon in
  // "text/plain;charset=utf-8".
  return output("xclip -o -selection clipboard -t '" + target + "' 2>/dev/null");
}

// Turns the owner's callback into a plain return value, so a paste that follows starts after the
// offer was answered.
bool offered(X11ClipboardOwner& owner, std::string text) {
  std::promise<bool> answered;
  auto taken = answered.get_future();
  owner.offer(std::move(text), [&](bool took) { answered.set_value(took); });
  if (taken.wait_for(seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the offer was not answered";
    std::abort();  // the promise is still referenced by the owner's thread
  }
  return taken.get();
}

class X11ClipboardOwnerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a display of its own the test is skipped, but one that exists and takes no client is
    // a failure.
    if (!ownDisplay()) GTEST_SKIP() << "needs a display of its own and xclip";
    ASSERT_TRUE(displayAnswers()) << "the display " << displayName() << " takes no client";
    owner_ = X11ClipboardOwner::open(displayName());
    ASSERT_TRUE(owner_);
  }

  std::unique_ptr<X11ClipboardOwner> owner_;
};

TEST_F(X11ClipboardOwnerTest, AnotherProgramPastesTheTextAsItAsks) {
  struct Case {
    const char* name;
    std::string text;
    const char* target;
    std::optional<std::string> pasted;  // none: the read is refused
  };
  const std::string large = megabytesOfText(6);
  // In Latin-1 "é" is the single byte E9, while "€" is U+20AC, beyond FF, so that read is refused
  // rather than given a substitute.
  const Case cases[] = {
      {"a line", "héllo, wörld\n", "UTF8_STRING", "héllo, wörld\n"},
      {"megabytes, handed over in increments", large, "UTF8_STRING", large},
      {"as text/plain in UTF-8", "Zoë", "text/plain;charset=utf-8", "Zoë"},
      {"as Latin-1", "café\n", "STRING", "caf\xe9\n"},
      {"as Latin-1 when it has a character beyond it", "5 €", "STRING", std::nullopt},
      {"a type not offered", "<b>x</b>", "text/html", std::nullopt},
      {"nothing at all", "", "UTF8_STRING", ""},
      {"the types offered", "x", "TARGETS",
       "TARGETS\nTIMESTAMP\nUTF8_STRING\ntext/plain;charset=utf-8\nSTRING\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(offered(*owner_, c.text));
    const auto got = pasted(c.target);
    ASSERT_EQ(got.has_value(), c.pasted.has_value());
    if (got) {
      EXPECT_EQ(got->size(), c.pasted->size());
      // The texts are compared as a bool because EXPECT_EQ would print megabytes on a mismatch;
      // the size check above gives a readable hint.
      EXPECT_TRUE(*got == *c.pasted);
    }
  }
}

TEST_F(X11ClipboardOwnerTest, TheAppsOwnReaderTakesAnIncrementedTextWhole) {
  const std::string text = megabytesOfText(3);
  ASSERT_TRUE(offered(*owner_, text));
  X11ClipboardReader reader(displayName());
  std::promise<X11ClipboardReader::Result> answered;
  auto answer = answered.get_future();
  reader.read([&](X11ClipboardReader::Result result) { answered.set_value(std::move(result)); });
  ASSERT_EQ(answer.wait_for(seconds(20)), std::future_status::ready);
  const auto result = answer.get();
  EXPECT_EQ(result.outcome, X11ClipboardReader::Outcome::text);
  EXPECT_TRUE(result.text == text);
}

// A reader that quits halfway through a large text, another program's copy
// and a later offer of ours: each next paste gets the newest text whole.
TEST_F(X11ClipboardOwnerTest, EachPasteGetsTheNewestTextWhole) {
  const std::string large = megabytesOfText(20);
  ASSERT_TRUE(offered(*owner_, large));
  const pid_t quitter = fork();
  if (quitter == 0) {
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    execlp("xclip", "xclip", "-o", "-selection", "clipboard", nullptr);
    // Reached if exec fails: the forked copy must leave at once instead of running on as a second
    // test program.
    _exit(127);
  }
  usleep(60'000);  // under way: 20 MB take the reader longer
  // SIGKILL ends the reader with no chance to finish or call off the transfer, so the owner is
  // left with a half-done one.
  kill(quitter, SIGKILL);
  waitpid(quitter, nullptr, 0);
  const auto whole = pasted();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), large.size());

  ASSERT_EQ(std::system("printf other | xclip -selection clipboard"), 0);
  usleep(200'000);  // xclip serves from a child it leaves behind
  EXPECT_EQ(pasted(), "other");
  // The same owner object has to take the selection back after losing it to xclip.
  ASSERT_TRUE(offered(*owner_, "ours again"));
  EXPECT_EQ(pasted(), "ours again");

  owner_.reset();
  EXPECT_EQ(pasted(), std::nullopt) << "the clipboard is left without an owner";
}

}  // namespace
}  // namespace quorvix::shell
