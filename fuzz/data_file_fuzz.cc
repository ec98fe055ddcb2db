// The data file's reader, on whatever bytes the file holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/data_file_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvix;
  (void)data::readDataFileText(std::string(fuzz::asText(data, size)));
  return 0;
}
