/*
 * Checks newRecordId first with fixed bytes, where the whole id can be predicted, and then with
 * the system's random source, where only its form and uniqueness can be.
 */
#include "data/record_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quorvix::data {
namespace {

// Hands out the same byte for every position.
class ConstantRandom final : public platform::RandomSource {
 public:
  explicit ConstantRandom(std::byte value) : value_(value) {}
  void fill(std::span<std::byte> out) override { std::fill(out.begin(), out.end(), value_); }

 private:
  std::byte value_;
};

TEST(RecordId, VersionAndVariantBitsOverRandomBytes) {
  struct Case {
    std::byte fill;
    std::string id;
  };
  // With 00 and ff the forced bits stand out: 4 for the version, and 8 or b for the variant. In a5
  // the top two bits are already 10, so just the version digit changes, from a5 to 45.
  const Case cases[] = {
      {std::byte{0x00}, "00000000-0000-4000-8000-000000000000"},
      {std::byte{0xFF}, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {std::byte{0xA5}, "a5a5a5a5-a5a5-45a5-a5a5-a5a5a5a5a5a5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ConstantRandom random(c.fill);
    EXPECT_EQ(newRecordId(random), c.id);
  }
}

TEST(RecordId, SystemRandomIdsAreCanonicalAndDistinct) {
  platform::SystemRandom random;
  const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = newRecordId(random);
    EXPECT_TRUE(std::regex_match(id, canonical)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a repeated id would leave fewer than 100.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace quorvix::data
