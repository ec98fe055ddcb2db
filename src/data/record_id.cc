#include "data/record_id.h"

#include <array>
#include <cstddef>

namespace quorvix::data {

std::string newRecordId(platform::RandomSource& random) {
  std::array<std::byte, 16> bytes{};
  random.fill(bytes);
  bytes[6] = (bytes[6] & std::byte{0x0F}) | std::byte{0x40};  // version 4
  bytes[8] = (bytes[8] & std::byte{0x3F}) | std::byte{0x80};  // RFC variant
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    const auto value = std::to_integer<unsigned>(bytes[i]);
    id += kHex[value >> 4];
    id += kHex[value & 0xF];
  }
  return id;
}

}  // namespace quorvix::data
