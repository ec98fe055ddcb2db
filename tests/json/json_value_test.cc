/*
 * Checks JsonValue and JsonObject on values built in code, without the reader or the writers. The
 * order rule is central: keys that arrayIndexOf accepts come first by number, the others follow by
 * first insertion. Setting, erasing and building from a member list must keep it, which is tested
 * on literal cases and on random ones against simpler constructions. The remaining tests cover
 * equality and values nested so deeply that destroying, copying or comparing them by recursion
 * would need a stack frame per level.
 */
#include "json/json_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvix::json {
namespace {

std::vector<std::string> keysOf(const JsonObject& object) {
  std::vector<std::string> keys;
  // Plain iteration shows the order the object itself keeps, which is what the callers compare.
  for (const JsonMember& member : object) keys.push_back(member.key);
  return keys;
}

TEST(ArrayIndexOf, AcceptsOnlyCanonicalIndicesBelowTwoToTheThirtyTwoMinusOne) {
  struct Case {
    std::string_view key;
    std::optional<std::uint32_t> index;
  };
  // A key counts as an index only if it is spelled exactly as its number would be printed, so
  // leading zeros, signs, exponents and blanks rule it out. Values too large for 32 bits must be
  // refused, not wrapped: 4294967296 would otherwise turn into 0.
  const Case kCases[] = {
      {"0", 0},           {"7", 7},
      {"10", 10},         {"4294967294", 4294967294u},
      {"4294967295", {}},  // 2^32 - 1 is an ordinary key
      {"4294967296", {}}, {"99999999999", {}},
      {"01", {}},         {"00", {}},
      {"-1", {}},         {"+1", {}},
      {"1.5", {}},        {"1e3", {}},
      {"", {}},           {" 1", {}},
      {"1a", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(arrayIndexOf(c.key), c.index);
  }
}

TEST(JsonObject, PutsIndexKeysFirstInNumericOrderThenOtherKeysByFirstInsertion) {
  JsonObject object;
  // "10" must follow "2", although as text it would sort before it. "4294967295", "01" and "-1"
  // look numeric but stay among the ordinary keys, in insertion order.
  for (const char* key : {"b", "2", "a", "1", "10", "4294967295", "01", "0", "-1"}) {
    object.set(key, JsonValue(key));
  }
  EXPECT_EQ(keysOf(object),
            (std::vector<std::string>{"0", "1", "2", "10", "b", "a", "4294967295", "01", "-1"}));
}

TEST(JsonObject, SettingAPresentKeyKeepsItsPositionAndReplacesItsValue) {
  JsonObject object;
  object.set("b", 1);
  object.set("a", 2);
  object.set("3", 3);
  object.set("b", "last");
  object.set("3", true);
  EXPECT_EQ(keysOf(object), (std::vector<std::string>{"3", "b", "a"}));
  EXPECT_EQ(*object.find("b"), JsonValue("last"));
  EXPECT_EQ(*object.find("3"), JsonValue(true));
  EXPECT_EQ(object.size(), 3u);
}

TEST(JsonObject, EraseRemovesAndALaterSetAppendsAgain) {
  JsonObject object;
  object.set("a", 1);
  object.set("b", 2);
  object.set("5", 5);
  EXPECT_TRUE(object.erase("a"));
  EXPECT_FALSE(object.erase("a"));
  EXPECT_TRUE(object.erase("5"));
  // Erasing "a" gives up its place, so setting it again puts it behind "b", unlike overwriting a
  // key that is still present.
  object.set("a", 3);
  object.set("4", 4);
  EXPECT_EQ(keysOf(object), (std::vector<std::string>{"4", "b", "a"}));
  EXPECT_EQ(object.find("5"), nullptr);
}

// Random operations on objects large enough to use the hash index, checked
// against a model that keeps the order rule by brute force.
TEST(JsonObject, AgreesWithAModelUnderRandomSetsAndErases) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    JsonObject object;
    std::vector<std::pair<std::string, int>> model;  // insertion order
    for (int step = 0; step < 400; ++step) {
      const int n = std::uniform_int_distribution<int>(0, 120)(random);
      // Multiples of three become index keys and the rest ordinary ones, so both groups are mixed.
      // With 121 possible keys and 400 steps, many operations hit a key seen before.
      const std::string key = n % 3 == 0 ? std::to_string(n) : "k" + std::to_string(n);
      const auto at = std::find_if(model.begin(), model.end(),
                                   [&](const auto& entry) { return entry.first == key; });
      // About one step in five erases. The result must tell whether the key was present, so absent
      // keys are tried as well.
      if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
        EXPECT_EQ(object.erase(key), at != model.end());
        if (at != model.end()) model.erase(at);
      } else {
        object.set(key, step);
        if (at != model.end()) {
          // Writing in place keeps the entry's position, while a key erased earlier is appended at
          // the end. This gives the model the same insertion order the object should have.
          at->second = step;
        } else {
          model.emplace_back(key, step);
        }
      }
    }
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& entry : model) {
      if (arrayIndexOf(entry.first)) expected.push_back(entry);
    }
    // This sort must run before the ordinary keys are appended: the comparison dereferences
    // arrayIndexOf, which is empty for them.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
      return *arrayIndexOf(a.first) < *arrayIndexOf(b.first);
    });
    for (const auto& entry : model) {
      if (!arrayIndexOf(entry.first)) expected.push_back(entry);
    }
    ASSERT_EQ(object.size(), expected.size());
    // Position and lookup are checked separately, so a lookup left pointing at the wrong member
    // after an insertion or erasure would show.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(object.members()[i].key, expected[i].first);
      EXPECT_EQ(object.members()[i].value, JsonValue(expected[i].second));
      const JsonValue* found = object.find(expected[i].first);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, JsonValue(expected[i].second));
    }
    EXPECT_EQ(object.find("absent"), nullptr);
  }
}

TEST(JsonObject, FromMembersEqualsSettingEachMemberInTurn) {
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    std::vector<JsonMember> members;
    JsonObject expected;
    // Up to 60 members share 41 possible keys, so repeats are frequent, and a count of zero covers
    // the empty list. The value i tells which occurrence of a repeated key survived; it must be
    // the last.
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) {
      const int n = std::uniform_int_distribution<int>(0, 40)(random);
      const std::string key = n % 2 == 0 ? std::to_string(n) : "key" + std::to_string(n);
      members.push_back({key, JsonValue(i)});
      expected.set(key, JsonValue(i));
    }
    const JsonObject built = JsonObject::fromMembers(std::move(members));
    EXPECT_EQ(built, expected);
    for (const JsonMember& member : expected) {
      ASSERT_NE(built.find(member.key), nullptr);
      EXPECT_EQ(*built.find(member.key), member.value);
    }
  }
}

TEST(JsonValue, KindsAndEquality) {
  EXPECT_TRUE(JsonValue().isNull());
  EXPECT_TRUE(JsonValue(nullptr).isNull());
  EXPECT_TRUE(JsonValue(false).isBool());
  EXPECT_TRUE(JsonValue(1.5).isNumber());
  EXPECT_TRUE(JsonValue("x").isString());
  EXPECT_TRUE(JsonValue(JsonArray{}).isArray());
  EXPECT_TRUE(JsonValue(JsonObject{}).isObject());
  EXPECT_TRUE(JsonValue(JsonArray{}).isContainer());
  EXPECT_FALSE(JsonValue(nullptr).isContainer());

  EXPECT_EQ(JsonValue(0.0), JsonValue(-0.0));  // numbers compare as doubles
  EXPECT_EQ(JsonValue(1), JsonValue(1.0));
  EXPECT_NE(JsonValue(1), JsonValue("1"));
  EXPECT_NE(JsonValue(nullptr), JsonValue(false));
  // The kind counts as well as the content, so two empty containers of different kinds are
  // unequal.
  EXPECT_NE(JsonValue(JsonArray{}), JsonValue(JsonObject{}));
  EXPECT_EQ(JsonValue(JsonArray{1, "a", nullptr}), JsonValue(JsonArray{1, "a", nullptr}));
}

// The result has depth + 1 arrays, as the innermost empty one is there before the loop. Moving the
// value into its new parent avoids copying the whole chain at each step.
JsonValue nestedArrays(std::size_t depth) {
  JsonValue value = JsonArray{};
  for (std::size_t i = 0; i < depth; ++i) {
    JsonArray array;
    array.push_back(std::move(value));
    value = std::move(array);
  }
  return value;
}

JsonValue nestedObjects(std::size_t depth) {
  JsonValue value = JsonObject{};
  for (std::size_t i = 0; i < depth; ++i) {
    JsonObject object;
    object.set("a", std::move(value));
    // The extra member gives each level something besides the nested value, so a walk must also
    // deal with siblings, not just follow a single chain.
    object.set("b", 1);
    value = std::move(object);
  }
  return value;
}

// A million levels would take about a million stack frames to destroy
// recursively; the destructor takes them apart with its own stack.
TEST(JsonValue, DestroysVeryDeepValuesWithoutRecursion) {
  { const JsonValue deep = nestedArrays(1'000'000); }
  { const JsonValue deep = nestedObjects(1'000'000); }
  JsonValue replaced = nestedArrays(1'000'000);
  // Assigning over a deep value must release the old one, which takes a different route from
  // leaving a scope.
  replaced = JsonValue(1);
  EXPECT_EQ(replaced, JsonValue(1));
  SUCCEED();
}

// Copying and comparing keep their own stack too: a hundred thousand levels
// (ten times what the reader allows) would need that many frames otherwise.
TEST(JsonValue, CopiesAndComparesVeryDeepValues) {
  const JsonValue deep = nestedObjects(100'000);
  JsonValue copy = deep;
  EXPECT_EQ(copy, deep);
  // The innermost object is empty, so the search for "a" returns null there and ends the loop. The
  // change made at that point is the only difference, so the comparison has to reach the last
  // level to see it, and the source must not have changed with the copy.
  JsonValue* innermost = &copy;
  while (JsonValue* inner = innermost->asObject().find("a")) innermost = inner;
  innermost->asObject().set("b", 2);
  EXPECT_NE(copy, deep);
  JsonValue assigned;
  // Assignment to an existing value is tried separately from the copy construction above.
  assigned = deep;
  EXPECT_EQ(assigned, deep);
}

}  // namespace
}  // namespace quorvix::json
