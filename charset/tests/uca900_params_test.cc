// The parameters of the 9.0.0 collations: script reordering, upper case first, the Japanese
// kana level and Han order, and the Chinese Han order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/perl_collation_oracle.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "uca/uca900_collation_ops.h"
#include "uca/uca900_computed_elements.h"
#include "uca/uca_chinese_step.h"
#include "uca/uca_collation_params.h"
#include "uca/uca_han_pages.h"

namespace {

using charset_test::builtin_record;
using charset_test::compare;
using charset_test::key;
using charset_test::Uca_record;
using charset_test::utf8;

// Pins down the parameter tables of the 9.0.0 collations and the weights that result from them.
// Some tests read static tables directly (reorder ranges, cells of the Han pages). Others
// initialise a Uca_record by name, in places with a short rule text, and look at compare signs and
// sort key bytes. The Japanese kanji order is also held against a list printed by a Perl module,
// so that test needs perl and the module installed. The Chinese pages are rebuilt here from the
// root data and compared cell by cell.
std::string u(std::vector<uint32_t> codes) { return utf8(codes); }

using Range = std::array<uint16_t, 4>;  // old begin, old end, new begin, new end

// Keeps the order of the table, so the expectations below fix the sequence of the ranges as well
// as their bounds. Entries past range_count are not looked at.
std::vector<Range> ranges(const QN_REORDER_PARAMS& params) {
  std::vector<Range> out;
  for (uint32_t i = 0; i < params.range_count; ++i) {
    const QN_REORDER_RANGE& r = params.ranges[i];
    out.push_back({r.old_begin, r.old_end, r.new_begin, r.new_end});
  }
  return out;
}

TEST(uca900_params, ReorderRanges) {
  // The ranges trade places without changing the span they cover. 0x2022..0x21E1 holds 0x1C0
  // weights and moves down to 0x1FB6..0x2175; the 0x6C weights it displaces, 0x1FB6..0x2021,
  // follow at 0x2176..0x21E1. Old and new ranges must have equal lengths, or two primaries would
  // share a weight.
  EXPECT_EQ(ranges(qn_latin_cyrillic_reorder_params),
            (std::vector<Range>{{0x1C47, 0x1FB5, 0x1C47, 0x1FB5},
                                           {0x2022, 0x21E1, 0x1FB6, 0x2175},
                                           {0x1FB6, 0x2021, 0x2176, 0x21E1}}));
  EXPECT_EQ(qn_latin_cyrillic_reorder_params.max_weight, 0x21E1);
  // Here the 0x1C0 weights from 0x2022 go to the very front, and everything that was below them
  // moves up by 0x1C0: 0x1C47 becomes 0x1E07.
  EXPECT_EQ(ranges(qn_cyrillic_reorder_params),
            (std::vector<Range>{{0x2022, 0x21E1, 0x1C47, 0x1E06},
                                           {0x1C47, 0x2021, 0x1E07, 0x21E1}}));
  EXPECT_EQ(qn_cyrillic_reorder_params.max_weight, 0x21E1);
  // New bounds of 0 mark ranges that get no new place of their own. JapaneseLeadWeights shows what
  // such a primary turns into in a key: a lead weight followed by the root weight.
  EXPECT_EQ(ranges(qn_ja_reorder_params),
            (std::vector<Range>{{0x1C47, 0x1FB5, 0x1C47, 0x1FB5},
                                           {0x3D5A, 0x3D8B, 0x1FB6, 0x1FE7},
                                           {0x1FB6, 0x3D59, 0, 0},
                                           {0x3D8C, 0x54A3, 0, 0}}));
  EXPECT_EQ(qn_ja_reorder_params.max_weight, 0x54A3);
  // One range moves everything up by 0xA17D (0x1C47 to 0xBDC4, 0x54A3 to 0xF620), which frees the
  // weights below 0xBDC4 for the Han characters.
  EXPECT_EQ(ranges(qn_zh_reorder_params),
            (std::vector<Range>{{0x1C47, 0x54A3, 0xBDC4, 0xF620}}));
  for (const char* name : {"utf8mb4_hr_0900_ai_ci", "utf8mb4_sr_latn_0900_as_cs",
                           "utf8mb4_bs_0900_ai_ci"}) {
    // Addresses are compared, not contents: these records have to share one parameter object.
    EXPECT_EQ(builtin_record(name).collation_params, &qn_hr_collation_params) << name;
  }
  for (const char* name : {"utf8mb4_ru_0900_ai_ci", "utf8mb4_bg_0900_as_cs",
                           "utf8mb4_mn_cyrl_0900_ai_ci"}) {
    EXPECT_EQ(builtin_record(name).collation_params, &qn_ru_collation_params) << name;
  }
}

TEST(uca900_params, CyrillicFirst) {
  const std::string ya = u({0x044F});
  const Uca_record ru("utf8mb4_ru_0900_ai_ci");
  ASSERT_TRUE(ru.initialised());
  EXPECT_EQ(compare(ru.cs(), ya, "a"), -1);
  // The root record gives the opposite sign for the same pair, so the result above comes from the
  // tailoring and not from the root weights.
  EXPECT_EQ(compare(builtin_record("utf8mb4_0900_ai_ci"), ya, "a"), 1);
  const Uca_record hr("utf8mb4_hr_0900_as_cs");
  ASSERT_TRUE(hr.initialised());
  EXPECT_EQ(compare(hr.cs(), ya, "z"), 1);
  EXPECT_EQ(compare(hr.cs(), ya, u({0x03B1})), -1);  // Cyrillic before Greek
}

TEST(uca900_params, UpperCaseFirst) {
  const Uca_record da("utf8mb4_da_0900_as_cs");
  ASSERT_TRUE(da.initialised());
  EXPECT_EQ(compare(da.cs(), "A", "a"), -1);
  EXPECT_EQ(compare(da.cs(), "Ab", "ab"), -1);
  // Case order decides between equal letters only; a primary difference still comes first, so
  // lower a stays before upper B.
  EXPECT_EQ(compare(da.cs(), "a", "B"), -1);
  const Uca_record nb("utf8mb4_nb_0900_as_cs");
  ASSERT_TRUE(nb.initialised());
  // The counterpart: a record of a closely related language that keeps lower case first.
  EXPECT_EQ(compare(nb.cs(), "a", "A"), -1);
  // Tailored letters keep their case order through the marks.
  const Uca_record marked("utf8mb4_da_0900_as_cs", "&z < \xC3\xA6 <<< \xC3\x86");
  ASSERT_TRUE(marked.initialised()) << marked.errmsg.argument;
  EXPECT_EQ(compare(marked.cs(), u({0xC6}), u({0xE6})), -1);
  EXPECT_EQ(compare(marked.cs(), "z", u({0xE6})), -1);
  // Upper case first swaps the pair itself and nothing more. Both letters keep their primary
  // difference from z and stay above it.
  EXPECT_EQ(compare(marked.cs(), u({0xC6}), "z"), 1);
}

TEST(uca900_params, JapaneseKanaLevel) {
  const std::string iteration = u({0x309D});
  const std::string katakana_iteration = u({0x30FD});
  // The escapes spell U+309D <<<< U+30FD, a fourth-level difference. Both records get the same
  // rule, so the pair shows whether the record compares that level.
  const Uca_record cs("utf8mb4_ja_0900_as_cs", "&\xE3\x82\x9D<<<<\xE3\x83\xBD");
  const Uca_record ks("utf8mb4_ja_0900_as_cs_ks", "&\xE3\x82\x9D<<<<\xE3\x83\xBD");
  ASSERT_TRUE(cs.initialised()) << cs.errmsg.argument;
  ASSERT_TRUE(ks.initialised()) << ks.errmsg.argument;
  EXPECT_EQ(compare(cs.cs(), iteration, katakana_iteration), 0);
  EXPECT_EQ(compare(ks.cs(), iteration, katakana_iteration), -1);
  EXPECT_EQ(compare(ks.cs(), u({0x3042}), u({0x30A2})), -1);
  // These two letters already differ at an earlier level, so the record without the kana level
  // tells them apart as well.
  EXPECT_EQ(compare(cs.cs(), u({0x3042}), u({0x30A2})), -1);
  // A text without kana has no fourth level; the one with kana goes on and is greater.
  EXPECT_EQ(key(ks.cs(), "a"), key(builtin_record("utf8mb4_0900_as_cs"), "a"));
  EXPECT_EQ(compare(ks.cs(), "a" + iteration, "a" + katakana_iteration), -1);
  EXPECT_EQ(compare(ks.cs(), katakana_iteration, iteration), 1);
  const std::vector<uint8_t> kana_key = key(ks.cs(), iteration);
  // Stops the test before the iterator arithmetic below could step in front of a short key.
  ASSERT_GE(kana_key.size(), 4u);
  // The last two 16-bit weights of the key: the zero that separates the levels, then the kana
  // weight 2 of U+309D.
  EXPECT_EQ(std::vector<uint8_t>(kana_key.end() - 4, kana_key.end()),
            (std::vector<uint8_t>{0, 0, 0, 2}));
  EXPECT_EQ(qn_sort_key_length_uca900(&ks.cs(), 10), 326u);
}

TEST(uca900_params, JapaneseLeadWeights) {
  const Uca_record ja("utf8mb4_ja_0900_as_cs");
  ASSERT_TRUE(ja.initialised());
  const std::vector<uint8_t> alpha = key(ja.cs(), u({0x03B1}));
  ASSERT_GE(alpha.size(), 4u);
  // A script without a new place takes two primaries in the key: the lead 0xFB86 and then its root
  // weight, byte for byte as in the root key.
  EXPECT_EQ(alpha[0], 0xFB);
  EXPECT_EQ(alpha[1], 0x86);
  const std::vector<uint8_t> root = key(builtin_record("utf8mb4_0900_as_cs"), u({0x03B1}));
  EXPECT_EQ(alpha[2], root[0]);
  EXPECT_EQ(alpha[3], root[1]);
  // Latin, Kana, JIS kanji, other kanji, then the other scripts.
  EXPECT_EQ(compare(ja.cs(), "z", u({0x3042})), -1);
  EXPECT_EQ(compare(ja.cs(), u({0x3093}), u({0x4E9C})), -1);
  // Code point order would say the opposite. U+9FA0 has a primary of the JIS order, while U+4E02
  // has the implicit lead 0xFB40.
  EXPECT_EQ(compare(ja.cs(), u({0x9FA0}), u({0x4E02})), -1);
  // Follows from the leads: 0xFB40 of the other kanji is below 0xFB86 of the moved scripts.
  EXPECT_EQ(compare(ja.cs(), u({0x4E02}), u({0x03B1})), -1);
}

// The page cells of c: its elements as (primary, secondary, tertiary).
std::vector<uint16_t> page_elements(const uint16_t* page, uint64_t c) {
  std::vector<uint16_t> out;
  for (unsigned k = 0; k < qn_uca900_element_count(page, c); ++k) {
    // Element by element, three cells each, so a character with two elements gives six values even
    // where the second element is all zero.
    for (unsigned level = 0; level < 3; ++level) out.push_back(qn_uca900_weight(page, c, k, level));
  }
  return out;
}

TEST(uca900_params, JapaneseHanPages) {
  // The array starts at page kJaHanFirstPage, and the index is not checked: c must lie in a page
  // that the array covers.
  const auto page_of = [](uint64_t c) { return qn_ja_han_pages[(c >> 8) - kJaHanFirstPage]; };
  // 0x54A4 is the first weight after max_weight of qn_ja_reorder_params, 0x54A3, so the kanji
  // start right above the reordered scripts. U+5516 takes the next weight in spite of its distant
  // code.
  EXPECT_EQ(page_elements(page_of(0x4E9C), 0x4E9C),
            (std::vector<uint16_t>{0x54A4, 0x20, 2, 0, 0, 0}));
  EXPECT_EQ(page_elements(page_of(0x5516), 0x5516),
            (std::vector<uint16_t>{0x54A5, 0x20, 2, 0, 0, 0}));
  // The implicit form: lead 0xFB40, then the code with the top bit set, 0x4E02 | 0x8000 = 0xCE02.
  EXPECT_EQ(page_elements(page_of(0x4E02), 0x4E02),
            (std::vector<uint16_t>{0xFB40, 0x20, 2, 0xCE02, 0, 0}));
  const Uca_record ja("utf8mb4_ja_0900_as_cs");
  // The initialised record points at the static page itself and not at a copy of it.
  EXPECT_EQ(ja.cs().uca_data->pages[0x4E], qn_ja_han_pages[0]);
}

// The JIS X 0208 kanji order as Perl's Unicode::Collate::CJK::JISX0208 gives it.
std::map<uint32_t, long> perl_jis_weights() {
  std::map<uint32_t, long> weights;
  // pclose is the deleter, so the pipe is closed on return. If popen fails the pointer is null,
  // the loop is not entered and the map comes back empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen("perl -MUnicode::Collate::CJK::JISX0208 -e 'for my $c (0x4E00 .. 0x9FFF) { my @w = "
            "Unicode::Collate::CJK::JISX0208::weightJISX0208($c); print \"$c $w[0]\\n\" if defined $w[0] }'",
            "r"),
      pclose);
  unsigned long code = 0;
  long weight = 0;
  while (pipe != nullptr && std::fscanf(pipe.get(), "%lu %ld", &code, &weight) == 2) {
    weights[static_cast<uint32_t>(code)] = weight;
  }
  return weights;
}

TEST(uca900_params, JapaneseKanjiFollowTheJisOrder) {
  const std::map<uint32_t, long> perl = perl_jis_weights();
  // An empty map means that perl or its module could not be run; without this stop the failure
  // would look like a wrong order.
  ASSERT_FALSE(perl.empty());
  std::map<long, uint32_t> by_perl;
  std::map<uint16_t, uint32_t> by_ours;
  for (uint32_t c = 0x4E00; c <= 0x9FFF; ++c) {
    const uint16_t primary = qn_uca900_weight(qn_ja_han_pages[(c >> 8) - kJaHanFirstPage], c, 0, 0);
    // Primaries from 0xFB40 up are implicit weights of kanji outside the JIS order and are left
    // out. Both maps are keyed by weight, so two kanji with one weight would collapse into one
    // entry and make the lists differ.
    if (primary < 0xFB40) by_ours[primary] = c;
    const auto found = perl.find(c);
    if (found != perl.end()) by_perl[found->second] = c;
  }
  std::vector<uint32_t> ours_in_order;
  std::vector<uint32_t> perl_in_order;
  for (const auto& [weight, c] : by_ours) ours_in_order.push_back(c);
  for (const auto& [weight, c] : by_perl) perl_in_order.push_back(c);
  // The weights of the two sources are on different scales, so the sequences of characters are
  // compared and not the numbers.
  EXPECT_EQ(ours_in_order, perl_in_order);
}

TEST(uca900_params, ChinesePinyinOrder) {
  const Uca_record zh("utf8mb4_zh_0900_as_cs");
  ASSERT_TRUE(zh.initialised()) << zh.errmsg.argument;
  const CHARSET_INFO& cs = zh.cs();
  // a (阿), ba (爸), cong (从), mao (猫), zhong (中)
  const std::vector<uint32_t> in_order = {0x963F, 0x7238, 0x4ECE, 0x732B, 0x4E2D};
  for (size_t i = 0; i + 1 < in_order.size(); ++i) {
    EXPECT_EQ(compare(cs, u({in_order[i]}), u({in_order[i + 1]})), -1) << i;
  }
  EXPECT_EQ(compare(cs, u({0x4E2D}), "a"), -1);  // Han first
  EXPECT_EQ(compare(cs, "a", u({0x3042})), -1);
  EXPECT_NE(quarn::charset::uca::zh_han_primary(0x963F), 0u);
  const std::vector<uint8_t> han = key(cs, u({0x4E2D}));
  // A key starts with its first primary, high byte first, so the two bytes joined give the
  // character's Han primary.
  EXPECT_EQ(han[0] << 8 | han[1], static_cast<int>(quarn::charset::uca::zh_han_primary(0x4E2D)));
  // A Han character without a pinyin reading and one outside the pages keep implicit leads,
  // moved below the scripts' new place.
  EXPECT_EQ(key(cs, u({0x20000}))[0] << 8 | key(cs, u({0x20000}))[1], 0xBDC2);
}

TEST(uca900_params, ChineseShiftsStartAboveTheChinesePrimaries) {
  const Uca_record zh("utf8mb4_zh_0900_as_cs", "&a < b");
  ASSERT_TRUE(zh.initialised());
  const uint16_t* page = zh.cs().uca_data->pages[0];
  // b takes the element of a, whose primary is 0x1C47 moved to 0xBDC4, and a second element that
  // carries the shift. That shift, 0xF645, lies above 0xF620, the top of the moved scripts.
  EXPECT_EQ(page_elements(page, 'b'), (std::vector<uint16_t>{0xBDC4, 0x20, 2, 0xF645, 0, 0}));
}

TEST(uca900_params, StaticChinesePagesHoldTheChineseStep) {
  size_t present = 0;
  for (unsigned i = 0; i < kZhHanPageCount; ++i) {
    const uint16_t* zh_page = qn_zh_han_pages[i];
    if (zh_page == nullptr) continue;
    ++present;
    const unsigned page = kZhHanFirstPage + i;
    const uint16_t* root = qn_uca_900_data.pages[page];
    // The root page, or the elements the scanner computes where the root has none.
    std::vector<uint16_t> cells(25 * 256, 0);
    unsigned most = 0;
    for (unsigned column = 0; column < 256; ++column) {
      const uint64_t c = uint64_t{page} << 8 | column;
      // Room for three elements of three levels.
      uint16_t computed[9];
      const unsigned count = root != nullptr
                                 ? qn_uca900_element_count(root, c)
                                 : quarn::charset::uca::computed_elements(&qn_uca_900_data, c,
                                                                          computed);
      cells[column] = static_cast<uint16_t>(count);
      most = std::max(most, count);
      for (unsigned k = 0; k < count; ++k) {
        for (unsigned level = 0; level < 3; ++level) {
          // Page layout: row 0 holds the element counts, then each element has three rows of 256
          // cells. Level 2 of element 1 is in row 1 + 3 + 2 = 6, at 1536 + column.
          cells[256 * (1 + 3 * k + level) + column] =
              root != nullptr ? qn_uca900_weight(root, c, k, level) : computed[3 * k + level];
        }
      }
    }
    // The step rewrites a whole page in place, so it runs after all 256 columns are filled.
    quarn::charset::uca::apply_chinese_step(cells.data());
    // The comparison covers the count row and the rows of the longest character in this page; most
    // is taken before the step runs.
    const std::vector<uint16_t> expected(cells.begin(), cells.begin() + 256 * (1 + 3 * most));
    const std::vector<uint16_t> actual(zh_page, zh_page + 256 * (1 + 3 * most));
    EXPECT_EQ(actual, expected) << "page " << std::hex << page;
  }
  // With null entries throughout, the loop would pass without having compared anything.
  EXPECT_GT(present, 0u);
}

}  // namespace
