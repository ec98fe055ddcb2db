#pragma once

// The inner loops of the Base64 codec over whole blocks, in each form a
// processor may run. The plain form is the reference; a wider one gives the
// very same bytes, only faster, and is used where the processor has it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvix::tools {

enum class Base64Kernel { Plain, Avx2 };

// Whether this processor runs `kernel`; Plain runs everywhere.
bool runsBase64Kernel(Base64Kernel kernel);

// The widest kernel this processor runs, asked of the processor once.
Base64Kernel bestBase64Kernel();

// Writes the four characters of `alphabet` for each of the `groups` groups
// of three bytes at `in` to `out`. The first 62 characters of every
// alphabet are A-Z, a-z and 0-9; only the last two differ.
void encodeGroups(Base64Kernel kernel, const std::uint8_t* in, std::size_t groups, char* out,
                  const char* alphabet);

struct DecodedBlocks {
  std::size_t read = 0;     // characters, a multiple of 32
  std::size_t written = 0;  // bytes, three for every four characters read
};

// Decodes 32-character blocks from the front of `text` for as long as a
// block holds nothing but characters of either alphabet and `room` bytes at
// `out` leave space to store it; stops at the first block that holds
// anything else (white space, "=", a stray byte), which the caller reads
// character by character. The plain kernel decodes no blocks: the caller's
// own loop is the plain form.
DecodedBlocks decodeBlocks(Base64Kernel kernel, std::string_view text, std::uint8_t* out,
                           std::size_t room);

}  // namespace quorvix::tools
