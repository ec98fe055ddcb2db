// Runs yamljson, csvjson or xmljson on standard input and prints the output
// as `qx TOOL -` does, for the converter benchmark while qx does not reach
// these tools yet. Built by converters_bench.sh.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "text/string_fill.h"
#include "text/utf8.h"
#include "tools/converters.h"

int main(int argc, char** argv) {
  using namespace quorvix::tools;
  // "-" (standard input, as for qx) may follow the tool's name.
  if (argc < 2 || argc > 3) {
    std::fputs("usage: converters_driver yamljson|csvjson|xmljson [-] < input\n", stderr);
    return 2;
  }
  // Read as qx reads: straight into a string sized for a regular file.
  std::string input;
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    input.reserve(static_cast<std::size_t>(info.st_size) + 1);
  }
  for (;;) {
    if (input.size() == input.capacity()) input.reserve(input.capacity() * 2 + (1 << 20));
    const std::size_t used = input.size();
    ssize_t n = 0;
    quorvix::text::fillString(input, input.capacity(), [&](char* data, std::size_t size) {
      n = ::read(STDIN_FILENO, data + used, size - used);
      return used + static_cast<std::size_t>(n > 0 ? n : 0);
    });
    if (n <= 0) break;
  }
  // A pipe's last line feed belongs to the pipe, as for qx.
  if (!input.empty() && input.back() == '\n') input.pop_back();
  input = quorvix::text::repairUtf8(std::move(input));
  const FixedClock clock(0);
  SystemRandom random;
  const ToolEnv env{clock, random};
  const std::string_view tool = argv[1];
  const ToolResult result = tool == "yamljson"  ? yamlJsonExecute(input, env)
                            : tool == "csvjson" ? csvJsonExecute(input, env)
                                                : xmlJsonExecute(input, env);
  if (!result.success) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  std::fwrite(result.output.view().data(), 1, result.output.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
