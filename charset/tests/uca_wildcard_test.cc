// LIKE matching of the Unicode collations, their character equality, contraction pairs in LIKE
// bounds, and the code-point order collation utf8mb4_0900_bin.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

int sign(int value) { return (value > 0) - (value < 0); }

TEST(uca_wildcard, Utf8mb4BinComparesCodePoints) {
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_bin");
  const auto compare_pad = [&cs](const std::string& a, const std::string& b) {
    return sign(cs.collation_ops->compare_pad(&cs, bytes(a), a.size(), bytes(b), b.size()));
  };
  EXPECT_EQ(compare_pad("a", "b"), -1);
  EXPECT_EQ(compare_pad("b", "\xC3\xA9"), -1);
  EXPECT_EQ(compare_pad("\xC3\xA9", "\xF0\x9F\x98\x80"), -1);
  EXPECT_EQ(compare_pad("a", "a "), -1);
  EXPECT_EQ(compare_pad("a ", "a"), 1);
  EXPECT_EQ(compare_pad("ab", "ab"), 0);
  EXPECT_EQ(cs.pad_mode, QN_NO_PAD);
  EXPECT_EQ(cs.collation_ops->init, nullptr);
}

TEST(uca_wildcard, Utf8mb4BinSortKeys) {
  const CHARSET_INFO& cs = builtin_record("utf8mb4_0900_bin");
  const std::string text = "ab";
  uint8_t key[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, key, 4, 2, bytes(text), 2, qn_sort_key_pad_flag),
            4u);
  EXPECT_EQ(std::vector<uint8_t>(key, key + 4), (std::vector<uint8_t>{0x61, 0x62, 0x00, 0x00}));
  uint8_t short_key[1] = {0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, short_key, 1, 2, bytes(text), 2, 0), 1u);
  EXPECT_EQ(short_key[0], 0x61);
  uint8_t unpadded[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, unpadded, 4, 2, bytes(text), 2, 0), 2u);
  EXPECT_EQ(unpadded[2], 0xEE);
}

}  // namespace
