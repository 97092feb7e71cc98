// tis620_thai_ci: the sortable form, the order it gives, and where its scratch memory comes from.
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "conv/string_hooks.h"
#include "language/thai_collation.h"
#include "tests/collation_pair_check.h"
#include "tests/language_collations.h"

namespace {

using charset_test::compare;
using charset_test::compare_pad;
using charset_test::expect_ascending;
using charset_test::hash;
using charset_test::sort_key;
using namespace std::string_literals;

std::string sortable(const CHARSET_INFO& cs, std::string text) {
  qn_thai_sortable(&cs, reinterpret_cast<uint8_t*>(text.data()), text.size());
  return text;
}

TEST_F(charset_language, ThaiSortableForm) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  const struct {
    std::string text;
    std::string form;
  } rows[] = {
      {"\xE0\xA1", "\xA1\xE0"},                  // a leading vowel follows its consonant
      {"\xA1\xE0", "\xA1\xE0"},                  // a vowel at the end stays
      {"\xE0\xE0\xA1", "\xE0\xA1\xE0"},          // only the vowel before the consonant moves
      {"AbC", "abc"},                            // ASCII in lower case
      {"\xA1\xE8", "\xA1\xF3"},                  // 248 - 8 + 11 - 8
      {"\xA1\xE8\xA2", "\xA1\xA2\xF3"},          // the mark's weight goes to the end
      {"\xA1\xA2\xE8", "\xA1\xA2\xEB"},          // one letter later: 8 less
      {"\xA1\xE8\xA2\xE9", "\xA1\xA2\xF3\xEC"},  // marks keep their order at the end
      {"ab\xEC", "ab\xE9"},                      // a weight that reads as a mark is not walked
      {"\xE0\xA1\xE8", "\xA1\xE0\xFB"},          // the moved consonant is not counted
      {"", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(sortable(cs, row.text), row.form) << row.text;
  }
}

// The rewriting walk itself: each tone mark is taken out, the rest of the text moving up, and its
// weight is written over the last byte; the walk ends before the weights.
std::string walked_form(std::string text) {
  static constexpr int kLevels[] = {10, 11, 12, 13, 14, 9};
  auto is_consonant = [](unsigned char c) { return c >= 0xA1 && c <= 0xCE; };
  unsigned char bias = 248;
  size_t end = text.size();
  for (size_t i = 0; i < end;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bias -= 8;
      text[i] = static_cast<char>(std::tolower(c));
      ++i;
      continue;
    }
    if (is_consonant(c)) bias -= 8;
    if (c >= 0xE0 && c <= 0xE4 && i + 1 < end && is_consonant(text[i + 1])) {
      std::swap(text[i], text[i + 1]);
      i += 2;
    } else if (c >= 0xE7 && c <= 0xEC) {
      text.erase(i, 1);
      text.push_back(static_cast<char>(bias + kLevels[c - 0xE7] - 8));
      --end;
    } else {
      ++i;
    }
  }
  return text;
}

TEST_F(charset_language, ThaiSortableFormIsTheWalkOfTheText) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  const std::vector<std::string> alphabet = {"\xA1", "\xCE", "\xE0", "\xE4", "\xE7", "\xE8",
                                             "\xEC", "\xD1", "a",    "Z",    " "};
  for (const auto& pair : charset_test::random_pairs(alphabet, 500, 120, 18)) {
    ASSERT_EQ(sortable(cs, pair.a), walked_form(pair.a));
  }
}

TEST_F(charset_language, ThaiOrder) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  EXPECT_EQ(compare(cs, "\xE0\xA1", "\xA1\xE0"), 0);
  EXPECT_EQ(compare_pad(cs, "\xE0\xA1", "\xA1\xE0"), 0);
  EXPECT_EQ(hash(cs, "\xE0\xA1"), hash(cs, "\xA1\xE0"));
  EXPECT_EQ(compare_pad(cs, "ABC", "abc"), 0);
  EXPECT_EQ(compare_pad(cs, "abc", "abc  "), 0);
  EXPECT_EQ(compare(cs, "abc", "abc  "), -1);

  // A leading vowel sorts by its consonant.
  expect_ascending(cs, {"\xE0\xA1", "\xA2", "\xE0\xA2"});
  // Tone marks weigh after every letter; of two places, the one nearer the start weighs more.
  expect_ascending(cs, {"\xA1\xA2", "\xA1\xA2\xE8", "\xA1\xE8\xA2", "\xA1\xA3"});
  // Tone marks in their level order: EC, E7, E8, E9, EA, EB.
  expect_ascending(cs, {"\xA1\xEC", "\xA1\xE7", "\xA1\xE8", "\xA1\xE9", "\xA1\xEA", "\xA1\xEB"});
}

TEST_F(charset_language, ThaiNulIsAnOrdinaryByte) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  EXPECT_EQ(compare(cs, "ab\0x"s, "ab\0y"s), -1);
  EXPECT_EQ(compare_pad(cs, "ab\0x"s, "ab\0y"s), -1);
  EXPECT_NE(hash(cs, "ab\0x"s), hash(cs, "ab\0y"s));
  EXPECT_NE(sort_key(cs, "ab\0x"s, 8, 4), sort_key(cs, "ab\0y"s, 8, 4));
  EXPECT_EQ(compare(cs, "ab\0"s, "ab"), 1);
  EXPECT_EQ(compare(cs, "ab\0"s, "ab", true), 0);
  EXPECT_EQ(compare_pad(cs, "ab\0"s, "ab"), -1);  // NUL is below the space
  EXPECT_EQ(sort_key(cs, "AB\0c"s, 8, 4), "ab\0c"s);
}

TEST_F(charset_language, ThaiSortKeys) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  EXPECT_EQ(sort_key(cs, "\xE0\xA1", 8, 2), "\xA1\xE0");
  EXPECT_EQ(sort_key(cs, "\xE0\xA1", 8, 4), "\xA1\xE0  ");
  EXPECT_EQ(sort_key(cs, "\xE0\xA1", 8, 1), "\xA1");
  EXPECT_EQ(sort_key(cs, "\xE0\xA1", 1, 2), "\xE0");  // only the first byte is rewritten
  EXPECT_EQ(sort_key(cs, "a", 4, 1, qn_sort_key_pad_flag), "a   ");
  EXPECT_EQ(cs.collation_ops->sort_key_length(&cs, 3), 12u);

  // The key may be the text itself.
  const std::string long_text = std::string(90, 'X') + "\xE0\xA1\xE8";
  std::string in_place = long_text;
  auto* key = reinterpret_cast<uint8_t*>(in_place.data());
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, key, 93, 93, key, 93, 0), 93u);
  EXPECT_EQ(in_place, sort_key(cs, long_text, 93, 93));

  std::string text = "\xA1\xE8";
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  EXPECT_EQ(cs.collation_ops->make_sort_key(&cs, bytes, 2, 2, bytes, 2, 0), 2u);
  EXPECT_EQ(text, "\xA1\xF3");
}

// Counts the blocks that the string hooks hand out and take back.
class Counting_string_hooks {
 public:
  Counting_string_hooks() : malloc_(str_malloc_hook), free_(str_free_hook) {
    allocated = 0;
    freed = 0;
    str_malloc_hook = [](size_t size) {
      ++allocated;
      return std::malloc(size);
    };
    str_free_hook = [](void* block) {
      ++freed;
      std::free(block);
    };
  }
  ~Counting_string_hooks() {
    str_malloc_hook = malloc_;
    str_free_hook = free_;
  }
  Counting_string_hooks(const Counting_string_hooks&) = delete;
  Counting_string_hooks& operator=(const Counting_string_hooks&) = delete;

  static inline int allocated = 0;
  static inline int freed = 0;

 private:
  void* (*malloc_)(size_t);
  void (*free_)(void*);
};

TEST_F(charset_language, ThaiLongTextsTakeTheHeapAndOrderAsShortOnes) {
  const CHARSET_INFO& cs = record("tis620_thai_ci");
  const struct {
    std::string a;
    std::string b;
    int order;
  } rows[] = {
      {"\xE0\xA1", "\xA1\xE0", 0},
      {"\xA1\xE8\xA2", "\xA1\xA2\xE8", 1},
      {"\xA1\xA2", "\xA1\xE8\xA2", -1},
      {"ab\0x"s, "ab\0y"s, -1},
  };
  for (const auto& row : rows) {
    for (const std::string& head : {std::string(), std::string(40, 'x')}) {
      const std::string a = head + row.a;
      const std::string b = head + row.b;
      SCOPED_TRACE(a.size() + b.size());
      const Counting_string_hooks hooks;
      EXPECT_EQ(compare(cs, a, b), row.order);
      EXPECT_EQ(compare_pad(cs, a, b), row.order);
      // Both copies on the stack up to 80 bytes together, else one block for each call.
      EXPECT_EQ(Counting_string_hooks::allocated, a.size() + b.size() > 80 ? 2 : 0);
      EXPECT_EQ(Counting_string_hooks::freed, Counting_string_hooks::allocated);
    }
  }
  const std::string head(80, 'x');
  const Counting_string_hooks hooks;
  EXPECT_EQ(hash(cs, head + "\xE0\xA1"), hash(cs, head + "\xA1\xE0"));
  EXPECT_EQ(Counting_string_hooks::allocated, 2);
  EXPECT_EQ(Counting_string_hooks::freed, 2);
}

}  // namespace
