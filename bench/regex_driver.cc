// Runs the markdown or regex tool on standard input and prints the output,
// as `qx` does, for the regex benchmark while the tools are not yet reachable
// through qx. Built by regex_bench.sh.
#include <iostream>
#include <iterator>
#include <string>

#include "tools/markdown.h"
#include "tools/text_tools.h"

int main(int argc, char** argv) {
  using namespace quorvix::tools;
  if (argc != 2) {
    std::cerr << "usage: regex_driver markdown|regex < input\n";
    return 2;
  }
  std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // A pipe's last line feed belongs to the pipe, as for qx.
  if (!input.empty() && input.back() == '\n') input.pop_back();
  const FixedClock clock(0);
  SystemRandom random;
  const ToolEnv env{clock, random};
  const std::string_view tool = argv[1];
  const ToolResult result =
      tool == "markdown" ? markdownExecute(input, env) : regexExecute(input, env);
  if (!result.success) {
    std::cerr << result.error << '\n';
    return 1;
  }
  std::cout << result.output.view() << '\n';
  return 0;
}
