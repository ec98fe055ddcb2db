/*
 * Gives runQx the arguments without the program name, the process's own streams, clock and
 * randomness, and the data file's path with a disk to read it, then exits with the status
 * returned.
 */
#include <memory>
#include <string_view>
#include <vector>

#include "cli/qx_app.h"
#include "cli/standard_streams.h"
#include "data/data_file_path.h"
#include "data/real_disk.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  quorvix::cli::ProcessStreams io;
  const quorvix::platform::SystemClock clock;
  quorvix::platform::SystemRandom random;
  const quorvix::cli::QxData data{quorvix::data::dataFilePath(quorvix::data::processEnvironment),
                                  std::make_shared<quorvix::data::RealDisk>()};
  return quorvix::cli::runQx(args, io, {clock, random}, data);
}
