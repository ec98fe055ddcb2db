#include <string_view>
#include <vector>

#include "cli/qx_app.h"
#include "cli/standard_streams.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  quorvix::cli::ProcessStreams io;
  const quorvix::tools::SystemClock clock;
  quorvix::tools::SystemRandom random;
  return quorvix::cli::runQx(args, io, {clock, random});
}
