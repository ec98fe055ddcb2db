// The `quorvix` program itself: its command line, the address it prints,
// and how it ends.

#include "shell/browser_edition.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "shell/page_client.h"
#include "shell/serve_process.h"
#include "support/node_oracle.h"

namespace quorvix::shell {
namespace {

using namespace probe;  // NOLINT(google-build-using-namespace)

// A port that was free a moment ago.
std::uint16_t freePort() {
  // The kernel picks the port: the zeroed `sin_port` asks bind for an unused one, and getsockname
  // reads back which it was. The socket is closed so that the program under test can bind the same
  // number.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(BrowserEdition, CommandLineAnswersAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* stdoutPart;
  };
  // A port can be 65535 at most, so 70000 is refused with the same code 2 as a missing number or a
  // `--port` without `--serve`.
  const Case kCases[] = {
      {{"--help"}, 0, "quorvix --serve [--port N]"},
      {{"--version"}, 0, "quorvix 0.1.0\n"},
      {{"--bogus"}, 2, ""},
      {{"--serve", "--port"}, 2, ""},
      {{"--serve", "--port", "70000"}, 2, ""},
      {{"--port", "8080"}, 2, ""},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    testing::TempDir home;
    Child child(c.args, home.path());
    ASSERT_TRUE(child.started());
    const std::string out = child.readAll();
    EXPECT_EQ(child.wait(milliseconds(10'000)), std::optional<int>(c.exitCode));
    // An empty `stdoutPart` is found at position 0 of whatever text came, so for the failing cases
    // the check below is the one that demands silence.
    EXPECT_NE(out.find(c.stdoutPart), std::string::npos) << out;
    if (c.exitCode != 0) {
      EXPECT_EQ(out, "");  // errors go to standard error
    }
  }
}

TEST(BrowserEdition, PrintsTheAddressToOpenFirst) {
  ServeProcess one;
  ServeProcess two;
  const std::regex shape(R"(http://127\.0\.0\.1:[1-9][0-9]*/\?token=[0-9a-f]{32})");
  // regex_match needs the whole text to fit, so a stray character around the address fails too.
  // The port may not start with 0, and 32 hex digits make 128 bits.
  EXPECT_TRUE(std::regex_match(one.url(), shape)) << one.url();
  EXPECT_TRUE(std::regex_match(two.url(), shape)) << two.url();
  EXPECT_NE(one.token(), two.token());
  EXPECT_NE(one.port(), two.port());
}

TEST(BrowserEdition, ListensOnTheGivenPortOrFails) {
  const std::uint16_t port = freePort();
  ServeProcess server({"--port", std::to_string(port)});
  ASSERT_EQ(server.port(), port) << server.url();

  // The port is taken now: a second server cannot start.
  testing::TempDir home;
  Child second({"--serve", "--port", std::to_string(port)}, home.path());
  // The command line is valid here and the start itself fails, which gives exit code 1 instead of
  // the 2 for bad arguments.
  EXPECT_EQ(second.readAll(), "");
  EXPECT_EQ(second.wait(milliseconds(10'000)), std::optional<int>(1));
}

TEST(BrowserEdition, StopSignalsEndItCleanlyWithTheDataSaved) {
  struct Case {
    const char* name;
    int signal;
  };
  const Case kCases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ServeProcess server;
    {
      PageClient page(server);
      page.send(R"({"type":"hello"})");
      page.send(R"({"type":"click","target":"theme:light"})");
      // Wait until the server itself reports the light theme: a signal sent earlier could overtake
      // the click.
      ASSERT_TRUE(
          page.snapshot([](const json::JsonValue& s) { return textOf(s, "theme") == "light"; })
              .has_value());
      // Stopped at once: the change may still wait to be saved.
      EXPECT_EQ(server.child().stop(c.signal), std::optional<int>(0));
    }
    // Read after the process has ended, so that the file holds whatever the shutdown wrote.
    const auto saved = json::readJson(testing::readFile(server.dataFile()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(textOf(*saved, "theme"), "light");
  }
}

}  // namespace
}  // namespace quorvix::shell
