/*
 * Runs parseQuorvixOptions over two tables: argument lists with the exact options they yield, and
 * argument lists with a piece of the error they must cause. Each row goes through its table's
 * loop, with the joined arguments in the failure trace. Between them the rows fix the values read
 * and the rules on order, repeats and combinations.
 */
#include "shell/quorvix_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::shell {
namespace {

using Mode = QuorvixOptions::Mode;
using Request = QuorvixOptions::WindowRequest;

TEST(QuorvixOptions, ReadsTheModes) {
  struct Case {
    std::vector<std::string_view> args;
    // Fields a row leaves out keep their defaults, and the whole struct is compared, so an option
    // that also changes an unrelated field fails its row.
    QuorvixOptions expected;
  };
  // Order is free, so --port ahead of --serve cannot be refused on sight. A repeated --port keeps
  // the last value: 1 then 2 gives 2. 0 and 65535 are the ends of the range.
  const Case kCases[] = {
      {{}, {}},
      {{"quorvix://jwt?q=abc", "quorvix://json"},
       {.urls = {"quorvix://jwt?q=abc", "quorvix://json"}}},
      {{"--serve"}, {.mode = Mode::Serve}},
      {{"--serve", "--port", "8123"}, {.mode = Mode::Serve, .port = 8123}},
      {{"--port", "65535", "--serve"}, {.mode = Mode::Serve, .port = 65535}},
      {{"--serve", "--port=0"}, {.mode = Mode::Serve, .port = 0}},
      {{"--serve", "--port", "1", "--port", "2"}, {.mode = Mode::Serve, .port = 2}},
      {{"--help"}, {.mode = Mode::Help}},
      {{"-h"}, {.mode = Mode::Help}},
      {{"--serve", "--help", "--bogus"}, {.mode = Mode::Help}},  // reading stops at help
      {{"--version"}, {.mode = Mode::Version}},
      {{"--toggle"}, {.request = Request::Toggle}},
      {{"--show"}, {.request = Request::Show}},
      {{"--hide"}, {.request = Request::Hide}},
      {{"--toggle", "--toggle"}, {.request = Request::Toggle}},
      {{"--hidden"}, {.hidden = true}},
      {{"--hidden", "quorvix://json"}, {.urls = {"quorvix://json"}, .hidden = true}},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (auto arg : c.args) joined += std::string(arg) + " ";
    SCOPED_TRACE(joined);
    const auto options = parseQuorvixOptions(c.args);
    // Has to stop the test here, because reading *options without a value is undefined.
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(*options, c.expected);
  }
}

TEST(QuorvixOptions, RefusesWhatIsNotUnderstood) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view errorPart;
  };
  // A port must be digits from end to end: "80a", "+80", " 80" and "" all fail, and 65536 is one
  // past the top. Combinations are refused in either order, as --hide before --serve shows.
  const Case kCases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--serve", "--port"}, "--port needs a number"},
      {{"--serve", "--port", "65536"}, "65536"},
      {{"--serve", "--port", "-1"}, "from 0 to 65535"},
      {{"--serve", "--port", "80a"}, "80a"},
      {{"--serve", "--port", ""}, "from 0 to 65535"},
      {{"--serve", "--port", "+80"}, "+80"},
      {{"--serve", "--port= 80"}, "from 0 to 65535"},
      {{"--port", "80"}, "--port goes with --serve"},
      {{"--serve", "quorvix://jwt"}, "quorvix://jwt"},
      {{"--toggle", "--hide"}, "--toggle and --hide cannot be combined"},
      {{"--show", "--hidden"}, "--hidden and --show cannot be combined"},
      {{"--toggle", "quorvix://json"}, "--toggle takes no links"},
      {{"--serve", "--hidden"}, "--serve cannot be combined with --hidden"},
      {{"--hide", "--serve"}, "--serve cannot be combined with --hide"},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (auto arg : c.args) joined += std::string(arg) + " ";
    SCOPED_TRACE(joined);
    const auto options = parseQuorvixOptions(c.args);
    ASSERT_FALSE(options.has_value());
    // Looks for a part of the message, so the wording around it may change without breaking the
    // row.
    EXPECT_NE(options.error().find(c.errorPart), std::string::npos) << options.error();
  }
}

}  // namespace
}  // namespace quorvix::shell
