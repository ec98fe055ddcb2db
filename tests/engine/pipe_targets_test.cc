#include "engine/pipe_targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix::engine {
namespace {

TEST(PipeTargets, FixedFollowUpsWithTheDetectedToolFirst) {
  struct Case {
    std::string toolId;
    std::string text;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {"json", "{\n  \"a\": 1\n}", {"json", "yamljson", "diff", "base64"}},
      {"jwt", "{\n  \"sub\": \"1\"\n}", {"json", "base64", "diff"}},
      {"epoch", "1700000000", {"epoch", "diff"}},
      {"uuid", "0b6f8a3e-5a53-4b1f-9c43-2f1a6f5c9e10", {"base64"}},
      {"base64", "hello", {"json", "jwt", "html-escape"}},
      {"url", "a b", {"json", "base64"}},
      {"curl-fetch", "fetch()", {"json"}},
      {"curl-axios", "axios()", {"json"}},
      {"yamljson", "a: 1", {"json", "diff"}},
      {"html-escape", "&lt;", {"json", "base64"}},
      {"color", "plain words", {}},
      {"nothing", "plain words", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toolId + " " + c.text);
    EXPECT_EQ(getPipeTargets(c.toolId, c.text), c.targets);
  }
}

}  // namespace
}  // namespace quorvix::engine
