// Tailoring of the 9.0.0 collations: the extra element of a shift, the "[before]" resets and
// their errors, the rules that normalisation adds, and the temporary page lengths.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_charset_loader.h"
#include "tests/test_records.h"
#include "tests/uca_test_record.h"
#include "uca/uca_data.h"
#include "uca/uca_tailoring.h"

namespace {

using charset_test::builtin_record;
using charset_test::Record_copy;
using charset_test::Test_charset_loader;
using Element = std::array<uint16_t, 3>;
using Elements = std::vector<Element>;

Elements elements(const QN_UCA_DATA* uca, uint64_t c) {
  const uint16_t* page = qn_uca_page(uca, c);
  Elements out;
  for (unsigned k = 0; page != nullptr && k < qn_uca900_element_count(page, c); ++k) {
    out.push_back({qn_uca900_weight(page, c, k, 0), qn_uca900_weight(page, c, k, 1),
                   qn_uca900_weight(page, c, k, 2)});
  }
  return out;
}

Elements concat(Elements a, const Elements& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Tailored900 : public charset_test::Uca_record {
 public:
  explicit Tailored900(const char* text, const char* name = "utf8mb4_0900_as_cs")
      : Uca_record(name, text, false) {}
  Elements of(uint64_t c) const { return elements(cs().uca_data, c); }
  const QN_UCA_DATA* data() const { return cs().uca_data; }
};

struct Element_case {
  const char* description;
  const char* text;
  uint64_t code;
  Elements expected;
};

class uca900_rules : public testing::TestWithParam<Element_case> {};

TEST_P(uca900_rules, GiveTheElements) {
  Tailored900 tailored(GetParam().text);
  ASSERT_FALSE(tailored.init()) << tailored.errmsg.argument;
  EXPECT_EQ(tailored.of(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, uca900_rules,
    testing::ValuesIn(std::vector<Element_case>{
        {"Primary", "&a < b", 'b', {{0x1C47, 0x0020, 0x0002}, {0x54A5, 0, 0}}},
        {"Secondary", "&a << b", 'b', {{0x1C47, 0x0020, 0x0002}, {0, 0x0116, 0}}},
        {"Tertiary", "&a <<< b", 'b', {{0x1C47, 0x0020, 0x0002}, {0, 0, 0x0021}}},
        {"Equal", "&a = b", 'b', {{0x1C47, 0x0020, 0x0002}}},
        {"Chain", "&a < b < c", 'c', {{0x1C47, 0x0020, 0x0002}, {0x54A6, 0, 0}}},
        {"BeforeSecondary", "&[before 2]b << x", 'x',
         {{0x1C60, 0x001F, 0x0002}, {0, 0x0116, 0}}},
        {"HanResetWithoutTableWeights", "&\xE4\xB8\x80 < \xE4\xB8\x81", 0x4E01,
         {{0xFB40, 0x0020, 0x0002}, {0xCE00, 0, 0}, {0x54A5, 0, 0}}},
        {"HanPageKeepsItsImplicitWeights", "&\xE4\xB8\x80 < \xE4\xB8\x81", 0x4E02,
         {{0xFB40, 0x0020, 0x0002}, {0xCE02, 0, 0}}},
        {"HangulPageKeepsItsJamo", "&a < \xEA\xB0\x81", 0xAC00,
         {{0x3BF5, 0x0020, 0x0002}, {0x3C73, 0x0020, 0x0002}}},
    }),
    [](const testing::TestParamInfo<Element_case>& info) { return info.param.description; });

TEST(uca900, PageLengthsLiveOnlyDuringTheInit) {
  Tailored900 tailored("&a < b");
  ASSERT_FALSE(tailored.init());
  EXPECT_EQ(tailored.data()->page_lengths, nullptr);
  EXPECT_EQ(qn_uca_900_data.page_lengths, nullptr);
  EXPECT_EQ(tailored.data()->parent, &qn_uca_900_data);
  // The page pointers and the pages of "b" and of U+1E03 (which its normalisation rule tailors).
  EXPECT_EQ(tailored.loader.live_blocks.size(), 3u);
  EXPECT_EQ((*tailored.data()->page_owned)[0x1E], 1);
}

TEST(uca900, NormalisationFollowsATailoredCharacter) {
  Tailored900 tailored("&a < \xC3\xA6");
  ASSERT_FALSE(tailored.init());
  EXPECT_EQ(tailored.of(0x01E3), concat(tailored.of(0xE6), elements(&qn_uca_900_data, 0x0304)));
}

TEST(uca900, NormalisationNeedsTheWholeDecomposition) {
  Tailored900 tailored("&b < \xC3\xA4");
  ASSERT_FALSE(tailored.init());
  const Elements a_umlaut = tailored.of(0xE4);
  EXPECT_EQ(tailored.of(0x01DF), concat(a_umlaut, elements(&qn_uca_900_data, 0x0304)));
  EXPECT_EQ(tailored.of(0x1EA1), elements(&qn_uca_900_data, 0x1EA1));
}

TEST(uca900, CanPropagateWithoutContractions) {
  Tailored900 plain("&a < b");
  ASSERT_FALSE(plain.init());
  const CHARSET_INFO& root = builtin_record("utf8mb4_0900_as_cs");
  EXPECT_TRUE(qn_can_propagate_uca900(&root, nullptr, 0));
  Tailored900 contracting("&h < ch");
  ASSERT_FALSE(contracting.init());
  EXPECT_TRUE(contracting.data()->has_contractions);
}

struct Error_case {
  const char* description;
  const char* text;
  uint32_t code;
  const char* argument;
};

class uca900_errors : public testing::TestWithParam<Error_case> {};

TEST_P(uca900_errors, FailTheInit) {
  Tailored900 tailored(GetParam().text);
  EXPECT_TRUE(tailored.init());
  EXPECT_EQ(tailored.errmsg.code, GetParam().code);
  EXPECT_STREQ(tailored.errmsg.argument, GetParam().argument);
  EXPECT_TRUE(tailored.loader.live_blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, uca900_errors,
    testing::ValuesIn(std::vector<Error_case>{
        {"BeforeTertiaryOfAnIgnorable", "&[before 3]\\u0001 <<< x", 87, "U+0001"},
        {"BeforeSecondaryOfAnIgnorable", "&[before 2]\\u0001 << x", 91, "U+0001"},
        {"BeforePrimaryOfAnIgnorable", "&[before 1]\\u0001 < x", 86, "U+0001"},
    }),
    [](const testing::TestParamInfo<Error_case>& info) { return info.param.description; });

}  // namespace
