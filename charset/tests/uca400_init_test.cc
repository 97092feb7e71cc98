// Tailoring of the 4.0.0 and 5.2.0 collations: the defaults, the weights that rules give, the
// rule errors, and what the loader's blocks become at uninit and after a failed allocation.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/charset_state.h"
#include "tests/test_charset_loader.h"
#include "tests/test_records.h"
#include "tests/uca_test_record.h"
#include "uca/uca_data.h"
#include "uca/uca_tailoring.h"

namespace {

using charset_test::builtin_record;
using charset_test::Record_copy;
using charset_test::Test_charset_loader;
using Weights = std::vector<uint16_t>;

// The primaries of c in the record's data; empty when c has no table weights.
Weights weights(const QN_UCA_DATA* uca, uint64_t c) {
  Weights out;
  for (const uint16_t* w = qn_uca_table_weights(uca, c); w != nullptr && *w != 0; ++w) {
    out.push_back(*w);
  }
  return out;
}

uint16_t weight(uint64_t c) { return weights(&qn_uca_400_data, c).at(0); }

// A utf8mb4 record (4.0.0 until a rule says otherwise) tailored with a text of its own.
class Tailored : public charset_test::Uca_record {
 public:
  explicit Tailored(const char* text, const char* name = "utf8mb4_unicode_ci")
      : Uca_record(name, text, false) {}
  Weights of(uint64_t c) const { return weights(cs().uca_data, c); }
};

TEST(uca400, AnUntailoredRecordGetsTheStaticData) {
  Record_copy copy(builtin_record("utf8mb4_unicode_ci"));
  ASSERT_EQ(copy.cs.uca_data, nullptr);
  ASSERT_EQ(copy.cs.rules_text, nullptr);
  Test_charset_loader loader;
  QN_CHARSET_ERRMSG errmsg{};
  EXPECT_FALSE(qn_uca_collation_init(&copy.cs, &loader, &errmsg));
  EXPECT_EQ(copy.cs.uca_data, &qn_uca_400_data);
  EXPECT_EQ(copy.cs.pad_char_code, 0x20);
  EXPECT_NE(copy.cs.ctype_map, nullptr);
  EXPECT_EQ(loader.block_allocations, 0);
  qn_uca_collation_uninit(&copy.cs, &loader);
  EXPECT_EQ(copy.cs.uca_data, &qn_uca_400_data);
}

TEST(uca400, AnEmptyTextGivesAPrivateCopyOfItsData) {
  Tailored tailored("", "utf8mb4_unicode_520_ci");
  ASSERT_FALSE(tailored.init());
  const QN_UCA_DATA* uca = tailored.cs().uca_data;
  EXPECT_NE(uca, &qn_uca_520_data);
  EXPECT_EQ(uca->parent, &qn_uca_520_data);
  EXPECT_EQ(uca->version, QN_UCA_520);
  EXPECT_EQ(tailored.of('a'), Weights{0x120F});
  EXPECT_FALSE(uca->has_contractions);
  quarn::charset::publish_ready(tailored.cs());
  tailored.uninit();
  EXPECT_EQ(tailored.cs().uca_data, &qn_uca_520_data);
  EXPECT_EQ(quarn::charset::state_bits(tailored.cs()) & CS_STATE_READY, 0u);
  EXPECT_TRUE(tailored.loader.live_blocks.empty());
}

struct Weight_case {
  const char* description;
  const char* text;
  uint64_t code;
  Weights expected;
};

class uca400_rules : public testing::TestWithParam<Weight_case> {};

TEST_P(uca400_rules, GiveTheWeights) {
  Tailored tailored(GetParam().text);
  ASSERT_FALSE(tailored.init()) << tailored.errmsg.argument;
  EXPECT_EQ(tailored.of(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, uca400_rules,
    testing::ValuesIn(std::vector<Weight_case>{
        {"PrimaryShift", "&a < b", 'b', {uint16_t(weight('a') + 1)}},
        {"TertiaryShiftKeepsThePrimary", "&a < b <<< B", 'B', {uint16_t(weight('a') + 1)}},
        {"EqualGetsTheReset", "&a = b", 'b', {weight('a')}},
        {"ChainOfPrimaries", "&a < b < c", 'c', {uint16_t(weight('a') + 2)}},
        {"ResetOfTwo", "&ab < x", 'x', {weight('a'), uint16_t(weight('b') + 1)}},
        {"Expansion", "&a < x/e", 'x', {weight('a'), uint16_t(weight('e') + 1)}},
        {"BeforePrimary", "&[before 1]b < \xC3\xA1", 0xE1,
         {uint16_t(weight('b') - 1), uint16_t(weight(0xA48C) + 1)}},
        {"BeforePrimaryExpanding", "[shift-after-method expand] &[before 1]b < c", 'c',
         {uint16_t(weight('b') - 1), uint16_t(weight(0xA48C) + 1 + 0x1000)}},
        {"ExpandingShift", "[shift-after-method expand] &a < b", 'b',
         {weight('a'), uint16_t(weight(0xA48C) + 1)}},
        {"IgnorableReset", "&\\u0300 < x", 'x', {1}},
        {"IgnorableEqual", "&\\u0300 = x", 'x', {}},
        {"ResetAboveTheDataAfterTheFirstAddsNothing", "&a\\u10000 < x", 'x',
         {uint16_t(weight('a') + 1)}},
        {"HanResetWithoutTableWeights", "&\xE4\xB8\x80 < \xE4\xB8\x81", 0x4E01, {0xFB40, 0xCE01}},
        {"HanPageKeepsItsImplicitWeights", "&\xE4\xB8\x80 < \xE4\xB8\x81", 0x4E02,
         {0xFB40, 0xCE02}},
        {"HanEqualOnAnEmptyPage", "&\xE4\xB8\x80 = \xE4\xB8\x81", 0x4E01, {0xFB40, 0xCE00}},
        {"HanQuaternaryOnAnEmptyPage", "&\xE4\xB8\x80 <<<< \xE4\xB8\x81", 0x4E01,
         {0xFB40, 0xCE00}},
        {"LatinOnAHanPage", "&a < \xE4\xB8\x81", 0x4E01, {uint16_t(weight('a') + 1)}},
        {"OtherCodePointsOfATailoredPage", "&a < b", 'c', {weight('c')}},
        {"ResetThroughAContraction", "&c < ch &ch < x", 'x', {uint16_t(weight('c') + 2)}},
        {"LaterRulesSeeEarlierOnes", "&a < b &b < c", 'c', {uint16_t(weight('a') + 2)}},
        {"Version520", "[version 5.2.0] &a < b", 'b', {0x1210}},
        {"TailoredSpace", "&a < \\u0020", 0x20, {uint16_t(weight('a') + 1)}},
        {"NulEndsAContraction", "&a < \\u0 x", 0, {uint16_t(weight('a') + 1)}},
    }),
    [](const testing::TestParamInfo<Weight_case>& info) { return info.param.description; });

TEST(uca400, ContractionsGoIntoTheTrie) {
  Tailored tailored("&c < ch &a < b|c");
  ASSERT_FALSE(tailored.init());
  const QN_UCA_DATA* uca = tailored.cs().uca_data;
  ASSERT_TRUE(uca->has_contractions);
  const uint16_t* ch = qn_uca_pair_contraction(uca->contractions, 'c', 'h');
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch[0], weight('c') + 1);
  EXPECT_EQ(ch[1], 0);
  EXPECT_EQ(qn_uca_pair_contraction(uca->contractions, 'c', 'x'), nullptr);
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'c', QN_CNT_FIRST));
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'h', QN_CNT_LAST));
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'b', QN_CONTEXT_PREVIOUS));
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'c', QN_CONTEXT_CURRENT));
  const QN_UCA_CONTRACTION* c = qn_uca_contraction_find(*uca->contractions, 'c');
  ASSERT_NE(c, nullptr);
  const QN_UCA_CONTRACTION* after_b = qn_uca_contraction_find(c->context_children, 'b');
  ASSERT_NE(after_b, nullptr);
  EXPECT_EQ(after_b->weights[0], weight('a') + 1);
  EXPECT_EQ(after_b->length, 2u);
  // The code point of a contraction keeps its own weight.
  EXPECT_EQ(tailored.of('c'), Weights{weight('c')});
}

TEST(uca400, LongerContractionsMarkTheirMiddle) {
  Tailored tailored("&a < bcde");
  ASSERT_FALSE(tailored.init());
  const QN_UCA_DATA* uca = tailored.cs().uca_data;
  const uint64_t codes[] = {'b', 'c', 'd', 'e'};
  const QN_UCA_CONTRACTION* node = qn_uca_contraction_lookup(uca->contractions, codes, 4);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->length, 4u);
  EXPECT_EQ(qn_uca_contraction_lookup(uca->contractions, codes, 3), nullptr);
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'c', QN_CNT_SECOND));
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'd', QN_CNT_THIRD));
  EXPECT_TRUE(qn_uca_contraction_flag(uca, 'e', QN_CNT_LAST));
}

struct Error_case {
  const char* description;
  const char* text;
  uint32_t code;
  const char* report;
};

class uca400_errors : public testing::TestWithParam<Error_case> {};

TEST_P(uca400_errors, LeaveTheRecordAsItWas) {
  Tailored tailored(GetParam().text);
  const CHARSET_INFO before = tailored.cs();
  EXPECT_TRUE(tailored.init());
  EXPECT_EQ(tailored.errmsg.code, GetParam().code);
  ASSERT_EQ(tailored.loader.reports.size(), 1u);
  EXPECT_EQ(tailored.loader.reports[0].level, QN_LOG_ERROR);
  EXPECT_EQ(tailored.loader.reports[0].code, GetParam().code);
  EXPECT_EQ(tailored.loader.reports[0].text, GetParam().report);
  EXPECT_EQ(tailored.cs().uca_data, before.uca_data);
  EXPECT_EQ(tailored.cs().ctype_map, before.ctype_map);
  EXPECT_EQ(tailored.cs().unicode_case_info, before.unicode_case_info);
  EXPECT_TRUE(tailored.loader.live_blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, uca400_errors,
    testing::ValuesIn(std::vector<Error_case>{
        {"ResetAboveTheData", "&\\u10000 < x", 89, "Reset character out of range: u10000."},
        {"TailoredAboveTheData", "&a < \\u10000", 88, "Shift character out of range: u10000."},
        {"ShiftBeyondTheLargestWeight", "&\\u7FFF < x", 88, "Shift character out of range: u0078."},
        {"BeforePrimaryOfAnIgnorable", "&[before 1]\\u0300 < x", 86,
         "Failed to reset before a primary ignorable character U+0300."},
        {"SyntaxError", "&a < b [version 5.2.0]", 85,
         "EOF expected at ' [version 5.2.0]' for COLLATION : utf8mb4_unicode_ci."},
    }),
    [](const testing::TestParamInfo<Error_case>& info) { return info.param.description; });

TEST(uca400, UninitFreesEveryBlockAndInitBuildsAgain) {
  Tailored tailored("&a < b &c < ch &\xE4\xB8\x80 < \xE4\xB8\x81");
  ASSERT_FALSE(tailored.init());
  EXPECT_GT(tailored.loader.block_allocations, 2);
  tailored.uninit();
  EXPECT_TRUE(tailored.loader.live_blocks.empty());
  EXPECT_EQ(tailored.cs().uca_data, &qn_uca_400_data);
  ASSERT_FALSE(tailored.init());
  EXPECT_EQ(tailored.of('b'), Weights{uint16_t(weight('a') + 1)});
}

TEST(uca400, AFailedBlockLeavesTheRecordAsItWas) {
  const char* text = "&a < b &c < ch &\xE4\xB8\x80 < \xE4\xB8\x81";
  int blocks = 0;
  {
    Tailored counting(text);
    ASSERT_FALSE(counting.init());
    blocks = counting.loader.block_allocations;
  }
  for (int failing = 0; failing < blocks; ++failing) {
    Tailored tailored(text);
    tailored.loader.fail_block = failing;
    EXPECT_TRUE(tailored.init()) << failing;
    EXPECT_EQ(tailored.cs().uca_data, nullptr) << failing;
    EXPECT_EQ(tailored.errmsg.code, 0u);
    EXPECT_TRUE(tailored.loader.reports.empty());
    EXPECT_TRUE(tailored.loader.live_blocks.empty()) << failing;
  }
}

}  // namespace
