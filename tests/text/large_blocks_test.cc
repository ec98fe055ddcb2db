// The programs' new: large blocks come advised for huge pages, which the
// kernel shows as the "hg" flag of the mapping that holds them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// The flags of the mapping of this process that holds `address`.
std::optional<std::string> mappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return std::nullopt;
}

TEST(LargeBlocks, BlocksOfMegabytesAreAdvisedForHugePages) {
#if !defined(QUORVIX_LARGE_BLOCKS)
  GTEST_SKIP() << "built with the sanitizers' own allocator";
#endif
  if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  for (const std::size_t size : {std::size_t{8} << 20, std::size_t{100} << 20}) {
    SCOPED_TRACE(size);
    const std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 'x', size);  // the block is whole and writable
    const auto flags = mappingFlags(block.get() + size / 2);
    ASSERT_TRUE(flags.has_value());
    EXPECT_NE(flags->find(" hg"), std::string::npos) << *flags;
    std::string text;
    text.reserve(size);
    EXPECT_NE(mappingFlags(text.data() + size / 2).value_or("").find(" hg"), std::string::npos);
  }
}

}  // namespace
