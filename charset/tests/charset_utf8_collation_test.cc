// The case pages of the Unicode charsets and the general and _bin collations of utf8mb3 and
// utf8mb4, with the engines they share: wildcard matching and sort keys.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charsets.h"
#include "qn_sort_key.h"
#include "records/wildcard_depth.h"
#include "tables/unicode_case_pages.h"
#include "tests/collation_pair_check.h"
#include "tests/test_records.h"
#include "tests/utf8_test_texts.h"
#include "unicode/case_lookup.h"
#include "unicode/unicode_engines.h"
#include "unicode/utf8_ops.h"

namespace {

using charset_test::builtin_record;
using charset_test::unicode::compare;
using charset_test::unicode::compare_pad;
using charset_test::unicode::key;
using charset_test::unicode::sign_of;
using charset_test::unicode::wildcmp;
using namespace std::string_literals;

// Checks the case tables first and then what is built on them: weights, comparison, hashing,
// wildcard matching and sort keys. The two helpers read a table by page, the code shifted right by
// eight, and by the low byte within that page; a null page means the table has no entries there.
// Fixed cases sit in row tables that a loop walks, often with a trace naming the failing row. The
// wildcard matcher is also compared with Unbounded, a plain recursive search given the same
// decoding and case pages, so that a difference points at the search itself. The last test runs a
// shared pair checker over six collations, with sort keys both padded and unpadded.
std::vector<unsigned> present_pages(const QN_CASE_PAGES& pages) {
  std::vector<unsigned> present;
  // The bound is inclusive because largest is itself a valid code: 0xFFFF >> 8 is 0xFF, giving 256
  // pages, and 0x10FFFF >> 8 is 0x10FF.
  for (uint64_t page = 0; page <= pages.largest >> 8; ++page) {
    if (pages.pages[page] != nullptr) present.push_back(static_cast<unsigned>(page));
  }
  return present;
}

// The code must be at most pages.largest and its page must be present, since neither is checked
// here. For 0x1E922 the page is 0x1E9 and the entry within it is 0x22.
const QN_CASE_ENTRY& entry(const QN_CASE_PAGES& pages, uint32_t code) {
  return pages.pages[code >> 8][code & 0xFF];
}

TEST(charset_utf8, CasePagesHoldTheirPages) {
  const std::vector<unsigned> base = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                      0x1E, 0x1F, 0x21, 0x24, 0xFF};
  const struct {
    const QN_CASE_PAGES* pages;
    uint64_t largest;
    std::vector<unsigned> present;
  } rows[] = {
      {&qn_case_pages_default, 0xFFFF, base},
      {&qn_case_pages_quarn500, 0xFFFF, base},
      {&qn_case_pages_turkish, 0xFFFF, base},
      {&qn_case_pages_520,
       0x10FFFF,
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1D, 0x1E, 0x1F, 0x21, 0x24, 0x2C, 0x2D, 0xA6,
        0xA7, 0xFF, 0x104}},
      {&qn_case_pages_900, 0x10FFFF, {0x00, 0x01, 0x02, 0x03, 0x04,  0x05,  0x10,  0x13,
                                      0x1C, 0x1D, 0x1E, 0x1F, 0x21,  0x24,  0x2C,  0x2D,
                                      0xA6, 0xA7, 0xAB, 0xFF, 0x104, 0x10C, 0x118, 0x1E9}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.pages->largest, row.largest);
    // present_pages walks upwards, so the expected lists must be in ascending order.
    EXPECT_EQ(present_pages(*row.pages), row.present);
  }
  // Only page 00 tells the three 3.0.0 instances apart.
  for (const unsigned page : base) {
    if (page == 0) continue;
    // This compares page pointers, not contents: the instances must share the very same arrays,
    // and an equal copy of a page would fail.
    EXPECT_EQ(qn_case_pages_quarn500.pages[page], qn_case_pages_default.pages[page]);
    EXPECT_EQ(qn_case_pages_turkish.pages[page], qn_case_pages_default.pages[page]);
  }
}

// Each row pins all three fields, because upper and sort can differ. U+00E0 has upper C0 but sorts
// as 41 in the default pages, while the 900 pages sort it as C0.
TEST(charset_utf8, CasePageRows) {
  const struct {
    const QN_CASE_PAGES* pages;
    uint32_t code;
    QN_CASE_ENTRY want;  // upper, lower, sort
  } rows[] = {
      {&qn_case_pages_default, 0x0041, {0x41, 0x61, 0x41}},
      {&qn_case_pages_default, 0x00E0, {0xC0, 0xE0, 0x41}},
      {&qn_case_pages_default, 0x00C0, {0xC0, 0xE0, 0x41}},
      {&qn_case_pages_default, 0x00DF, {0xDF, 0xDF, 0x53}},
      {&qn_case_pages_quarn500, 0x00DF, {0xDF, 0xDF, 0xDF}},
      {&qn_case_pages_turkish, 0x00DF, {0xDF, 0xDF, 0xDF}},
      {&qn_case_pages_turkish, 0x0049, {0x49, 0x131, 0x49}},
      {&qn_case_pages_turkish, 0x0069, {0x130, 0x69, 0x49}},
      {&qn_case_pages_default, 0x0049, {0x49, 0x69, 0x49}},
      {&qn_case_pages_default, 0x03F4, {0x3F4, 0x3F4, 0x3F4}},  // added after 3.0.0
      {&qn_case_pages_520, 0x03F4, {0x3F4, 0x3B8, 0x3F4}},
      {&qn_case_pages_default, 0x0419, {0x419, 0x439, 0x419}},  // keeps its own upper field
      {&qn_case_pages_default, 0x0439, {0x419, 0x439, 0x419}},
      {&qn_case_pages_default, 0x212B, {0x212B, 0xE5, 0x212B}},  // a singleton decomposition
      {&qn_case_pages_default, 0x1E9B, {0x1E60, 0x1E9B, 0x53}},  // long s with dot: S
      {&qn_case_pages_520, 0x2C65, {0x23A, 0x2C65, 0x23A}},
      {&qn_case_pages_900, 0x01C4, {0x1C4, 0x1C6, 0x1C5}},
      {&qn_case_pages_900, 0x01C6, {0x1C4, 0x1C6, 0x1C5}},
      {&qn_case_pages_900, 0x00E0, {0xC0, 0xE0, 0xC0}},
      {&qn_case_pages_900, 0x13A0, {0x13A0, 0xAB70, 0x13A0}},
      {&qn_case_pages_900, 0x1E922, {0x1E900, 0x1E922, 0x1E900}},
  };
  for (const auto& row : rows) {
    // The code is streamed in hex so that a failure names the row as it is written in the table.
    SCOPED_TRACE(testing::Message() << std::hex << row.code);
    const QN_CASE_ENTRY& e = entry(*row.pages, row.code);
    EXPECT_EQ(e.upper, row.want.upper);
    EXPECT_EQ(e.lower, row.want.lower);
    EXPECT_EQ(e.sort, row.want.sort);
  }
}

// For these codes the sort field must equal the upper field instead of a base letter. U+0439, for
// example, has upper 0x419 and also sorts as 0x419, so it stays apart from U+0418. The 900 pages
// are left out of the loop.
TEST(charset_utf8, ListedExceptionsKeepTheirOwnUpperField) {
  const uint32_t listed[] = {0x0344, 0x0385, 0x0419, 0x0439, 0x1FC1, 0x1FCD,
                             0x1FCE, 0x1FCF, 0x1FDD, 0x1FDE, 0x1FDF, 0x1FED,
                             0x219A, 0x219B, 0x21AE, 0x21CD, 0x21CE, 0x21CF};
  for (const QN_CASE_PAGES* pages : {&qn_case_pages_default, &qn_case_pages_quarn500,
                                     &qn_case_pages_turkish, &qn_case_pages_520}) {
    for (const uint32_t code : listed) {
      EXPECT_EQ(entry(*pages, code).sort, entry(*pages, code).upper) << std::hex << code;
    }
  }
  // Checked outside the loop because page 0x10 is present in the 520 pages but null in the three
  // 3.0.0 instances, where entry() would dereference a null page.
  EXPECT_EQ(entry(qn_case_pages_520, 0x1026).sort, 0x1026u);
  EXPECT_EQ(entry(qn_case_pages_default, 0x00C5).sort, 0x41u);  // unlike its singleton U+212B
}

// Covers each way a weight is chosen. A code above the table's largest weighs 0xFFFD, a code on a
// null page weighs itself, and otherwise the last argument picks the sort field (false) or the
// lower field (true). U+10400 keeps its own weight in the 520 pages because their largest is
// 0x10FFFF.
TEST(charset_utf8, GeneralWeight) {
  using quarn::charset::general_weight;
  EXPECT_EQ(general_weight(qn_case_pages_default, 0x1F600, false), 0xFFFDu);
  EXPECT_EQ(general_weight(qn_case_pages_default, 0x4E00, false), 0x4E00u);  // no page
  EXPECT_EQ(general_weight(qn_case_pages_default, 0xC0, false), 0x41u);
  EXPECT_EQ(general_weight(qn_case_pages_default, 0xC0, true), 0xE0u);
  EXPECT_EQ(general_weight(qn_case_pages_520, 0x10400, false), 0x10400u);
}

// Each row gives the sign of the plain and of the space-padded comparison. They part at trailing
// characters: "a" is below "a\t" by length, but with padding the missing place counts as a space,
// 0x20, which is above the tab, 0x09, so the sign turns to 1.
TEST(charset_utf8, CompareTables) {
  const CHARSET_INFO& general3 = qn_charset_utf8mb3_general_ci;
  const CHARSET_INFO& general4 = qn_charset_utf8mb4_general_ci;
  const CHARSET_INFO& tolower = qn_charset_utf8mb3_tolower_ci;
  const CHARSET_INFO& quarn500 = builtin_record("utf8mb3_general_quarn500_ci");
  const CHARSET_INFO& bin4 = qn_charset_utf8mb4_bin;
  const std::string a_grave = "\xC3\x80", a_grave_small = "\xC3\xA0", sharp_s = "\xC3\x9F";
  // Both emoji lie above 0xFFFF, so the general collation gives them the same weight, 0xFFFD, and
  // finds them equal, while the _bin collation orders them by code.
  const std::string grin = "\xF0\x9F\x98\x80", smile = "\xF0\x9F\x98\x83";
  const struct {
    const CHARSET_INFO* cs;
    std::string a;
    std::string b;
    int compare;
    int compare_pad;
  } rows[] = {
      {&general3, "a", "A", 0, 0},
      {&general3, "a", a_grave, 0, 0},
      {&general3, sharp_s, "s", 0, 0},
      {&quarn500, sharp_s, "s", 1, 1},
      {&tolower, a_grave, a_grave_small, 0, 0},
      {&tolower, a_grave, "a", 1, 1},
      {&general3, "a", "a   ", -1, 0},
      {&general3, "a", "a\t", -1, 1},
      {&general3, "a", "b", -1, -1},
      {&general4, grin, smile, 0, 0},
      {&bin4, grin, smile, -1, -1},
      {&general4,
       "a\xFF"
       "b",
       "a\xFF"
       "c",
       -1, -1},  // bytes after an invalid one
      {&general4, "a\xFF", "a", 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cs->name << ": " << testing::PrintToString(row.a)
                                    << " / " << testing::PrintToString(row.b));
    // Only the sign is compared, because a result may be larger than one in size, as the exact
    // values after the loop show.
    EXPECT_EQ(sign_of(compare(*row.cs, row.a, row.b)), row.compare);
    EXPECT_EQ(sign_of(compare_pad(*row.cs, row.a, row.b)), row.compare_pad);
  }
  // When one text is a prefix of the other, the result is the difference in length: 1 - 4 = -3.
  EXPECT_EQ(compare(general3, "a", "a   "), -3);
  // With the last argument true, a second text that is a prefix of the first counts as equal. The
  // rule is one-sided: leftover characters in the second text still give the length difference, as
  // the next two lines check.
  EXPECT_EQ(compare(general3, "abc", "ab", true), 0);
  EXPECT_EQ(compare(general3, "ab", "abc", true), -1);
  EXPECT_EQ(compare(general3, "", "ab", true), -2);
}

std::pair<uint64_t, uint64_t> hash(const CHARSET_INFO& cs, const std::string& text) {
  // The collation updates both numbers in place, so two hashes can be compared only when they
  // start from the same pair. The values 1 and 4 are also what a text that adds nothing must leave
  // behind.
  uint64_t nr1 = 1, nr2 = 4;
  cs.collation_ops->hash(&cs, charset_test::unicode::bytes_of(text), text.size(), &nr1, &nr2);
  return {nr1, nr2};
}

TEST(charset_utf8, HashFollowsTheWeights) {
  for (const CHARSET_INFO* cs : {&qn_charset_utf8mb3_general_ci, &qn_charset_utf8mb4_general_ci}) {
    // Texts that are equal under padding must hash alike, so trailing spaces may not change the
    // state.
    EXPECT_EQ(hash(*cs, "ab"), hash(*cs, "ab   "));
    EXPECT_EQ(hash(*cs, "A"), hash(*cs, "a"));
    EXPECT_NE(hash(*cs, "a"), hash(*cs, "b"));
    // A text of nothing but spaces is all trailing spaces and returns the starting pair untouched.
    EXPECT_EQ(hash(*cs, "   "), (std::pair<uint64_t, uint64_t>{1, 4}));
    EXPECT_EQ(hash(*cs,
                   "a\xFF"
                   "x"),
              hash(*cs,
                   "a\xFF"
                   "y"));  // stops at the invalid byte
  }
}

// These texts carry no length, so the comparison must find the end itself and must not step over
// the NUL when a multibyte character is cut short.
TEST(charset_utf8, CompareNocaseOfNulTerminatedTexts) {
  const CHARSET_INFO& mb3 = qn_charset_utf8mb3_general_ci;
  const CHARSET_INFO& mb4 = qn_charset_utf8mb4_general_ci;
  const auto nocase = [](const CHARSET_INFO& cs, const char* a, const char* b) {
    return sign_of(cs.collation_ops->compare_nocase_cstr(&cs, a, b));
  };
  EXPECT_EQ(nocase(mb3, "Hello", "hELLO"), 0);
  EXPECT_EQ(nocase(mb3, "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);
  EXPECT_EQ(nocase(mb3, "a", "b"), -1);
  EXPECT_EQ(nocase(mb3, "ab", "a"), 1);
  EXPECT_EQ(nocase(mb4, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"), 0);
  // This comparison keeps the two emoji apart, although the collation's ordinary compare gives
  // them one weight.
  EXPECT_EQ(nocase(mb4, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x83"), -1);
  // A cut character at the NUL is invalid: the rest compares as bytes, read up to the NUL.
  EXPECT_EQ(nocase(mb4, "A\xF0\x9F", "a\xF0\x9F"), 0);
  // The letters fold to the same value, then the cut characters are compared as bytes and F0 is
  // below F1.
  EXPECT_EQ(nocase(mb4, "A\xF0", "A\xF1"), -1);
}

TEST(charset_utf8, WildcardTable) {
  const CHARSET_INFO& general = qn_charset_utf8mb3_general_ci;
  const CHARSET_INFO& bin = qn_charset_utf8mb4_bin;
  // A result of 0 is a match, 1 is a mismatch, and -1 means the text ran out while a many wildcard
  // was still looking for its next literal. So "abc" gives -1 for "%x" but 1 for "ab".
  const struct {
    const CHARSET_INFO* cs;
    std::string text;
    std::string pattern;
    int result;
  } rows[] = {
      {&general,
       "\xC3\x80"
       "BC",
       "a%", 0},
      {&general,
       "\xE2\x82\xAC"
       "x",
       "_x", 0},
      {&general, "", "%", 0},
      {&general, "a%", "a\\%", 0},
      {&general, "ab", "a\\%", 1},
      {&general, "abc", "%x", -1},
      {&general, "abc", "ab", 1},
      {&general,
       "a\xFF"
       "c",
       "a_c", 1},
      {&general, "abc", "a%c", 0},
      {&general, "abcbc", "%b_", 0},
      {&general, "ab", "a\\", 1},
      {&general, "a\\", "a\\", 0},  // an escape at the end is an ordinary character
      {&bin, "a\xF0\x9F\x98\x80", "a%", 0},
      {&bin, "A", "a", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(row.text) << " LIKE "
                                    << testing::PrintToString(row.pattern));
    EXPECT_EQ(wildcmp(*row.cs, row.text, row.pattern), row.result);
  }
  // Each "%a" takes the search one level deeper, starting from level 1. With limit - 1 pairs the
  // deepest level is the limit itself and the match succeeds. One more pair would also match the
  // text, but it needs level limit + 1, and the refusal is reported as -1.
  const int limit = quarn::charset::kMaxWildcardDepth;
  std::string deep;
  for (int i = 0; i < limit; ++i) deep += "%a";
  EXPECT_EQ(wildcmp(general, std::string(limit - 1, 'a'), deep.substr(2)), 0);
  EXPECT_EQ(wildcmp(general, std::string(limit, 'a'), deep), -1);
}

using Decode = decltype(QN_CHARSET_OPS::decode_char);

// The matcher as it was before the search was bounded: it tries the rest of the pattern after
// every start of every many wildcard. The bounded one must give the same answers.
struct Unbounded {
  // Held by reference, so the record must outlive the matcher.
  const CHARSET_INFO& cs;
  Decode decode;
  // Null means that characters match only when their codes are equal; otherwise their general
  // weights are compared.
  const QN_CASE_PAGES* pages;

  // Moves p past one character only on success. A length of zero or less is a failure and leaves p
  // in place.
  bool next(const char*& p, const char* end, uint64_t* code) const {
    const int length = decode(&cs, code, reinterpret_cast<const uint8_t*>(p),
                              reinterpret_cast<const uint8_t*>(end));
    if (length <= 0) return false;
    p += length;
    return true;
  }
  bool match(uint64_t text, uint64_t pattern) const {
    if (pages == nullptr) return text == pattern;
    const bool lower = quarn::charset::weighs_lower(cs);
    return quarn::charset::general_weight(*pages, text, lower) ==
           quarn::charset::general_weight(*pages, pattern, lower);
  }
  // Reads one pattern character and resolves an escape. A backslash that ends the pattern stands
  // for itself. The escaped flag lets the caller tell a literal underscore from the wildcard,
  // since both give the same code.
  bool literal(const char*& p, const char* end, uint64_t* code, bool* escaped) const {
    if (!next(p, end, code)) return false;
    *escaped = false;
    if (*code == '\\' && p != end) {
      if (!next(p, end, code)) return false;
      *escaped = true;
    }
    return true;
  }
  // Matches up to the first many wildcard character by character, then tries the rest of the
  // pattern after each place where the next literal occurs. It returns 0 for a match, 1 for a
  // mismatch at this start, and -1 when the whole search should stop.
  int level(const char* text, const char* text_end, const char* pattern, const char* pattern_end,
            int depth) const {
    if (quarn::charset::wildcard_depth_refused(depth)) return -1;
    while (pattern != pattern_end) {
      // Looks ahead with a copy, so that a many wildcard is left for the second loop. An escaped
      // percent is not taken for one, because the character seen here is then the backslash.
      const char* at = pattern;
      uint64_t p = 0;
      if (!next(at, pattern_end, &p)) return 1;
      if (p == '%') break;
      bool escaped = false;
      if (!literal(pattern, pattern_end, &p, &escaped)) return 1;
      uint64_t s = 0;
      if (!next(text, text_end, &s)) return 1;
      if ((escaped || p != '_') && !match(s, p)) return 1;
    }
    // Without a many wildcard the pattern must use up the whole text.
    if (pattern == pattern_end) return text == text_end ? 0 : 1;
    // Goes round again only for wildcards: repeated percents collapse into one, and each
    // underscore takes one character. Once a literal is read, the inner loop ends in a return.
    for (;;) {
      // A pattern ending in wildcards accepts the remaining text without decoding it, so
      // undecodable bytes there do not prevent a match.
      if (pattern == pattern_end) return 0;
      const char* at = pattern;
      uint64_t p = 0;
      if (!next(at, pattern_end, &p)) return 1;
      if (p == '%') {
        pattern = at;
        continue;
      }
      if (p == '_') {
        pattern = at;
        uint64_t s = 0;
        if (!next(text, text_end, &s)) return 1;
        continue;
      }
      bool escaped = false;
      if (!literal(pattern, pattern_end, &p, &escaped)) return 1;
      for (;;) {
        // No start is left. Outer levels stop on -1 as well, because their later starts would
        // leave even less text for the same remaining pattern.
        if (text == text_end) return -1;
        uint64_t s = 0;
        // An undecodable character gives 1, not -1, so every outer level goes on to its next
        // start. This is what makes the search grow so fast on such texts.
        if (!next(text, text_end, &s)) return 1;
        if (match(s, p)) {
          const int rest = level(text, text_end, pattern, pattern_end, depth + 1);
          // Both a match and a -1 end the search here; only a 1 moves on to the next place where
          // the literal occurs.
          if (rest <= 0) return rest;
        }
      }
    }
  }
  int operator()(const std::string& text, const std::string& pattern) const {
    return level(text.data(), text.data() + text.size(), pattern.data(),
                 pattern.data() + pattern.size(), 1);
  }
};

// A record's own matcher, or for utf8mb4_bin (whose slot matches bytes) this one without pages.
struct Bounded {
  const CHARSET_INFO& cs;
  // True sends the call straight to qn_wildcmp_unicode with null pages, which corresponds to an
  // Unbounded whose pages are null.
  bool direct;
  int operator()(const std::string& text, const std::string& pattern) const {
    if (!direct) return wildcmp(cs, text, pattern);
    return qn_wildcmp_unicode(&cs, text.data(), text.data() + text.size(), pattern.data(),
                              pattern.data() + pattern.size(), '\\', '_', '%', nullptr);
  }
};

TEST(charset_utf8, ManyWildcardsBeforeAnUndecodableByteFinish) {
  const CHARSET_INFO& cs = qn_charset_utf8mb4_general_ci;
  const Unbounded old{cs, cs.charset_ops->decode_char, cs.unicode_case_info};
  const std::string pattern = "%a%a%a%a%b";
  // Short runs, where the unbounded search finishes too.
  for (size_t run = 0; run <= 24; ++run) {
    // The four endings reach different exits. From a run of four on, they give 1 at the
    // undecodable byte, -1 at the end of the text, 0 with the b in reach, and 1 with the b behind
    // the undecodable byte.
    for (const std::string& text :
         {std::string(run, 'a') + "\xFF", std::string(run, 'a'), std::string(run, 'a') + "b",
          std::string(run, 'a') + "\xFF" + "b"}) {
      EXPECT_EQ(wildcmp(cs, text, pattern), old(text, pattern)) << run;
    }
  }
  // The unbounded search tries every choice of four a's out of 120, about 8.2 million, before it
  // gives up. At 2000 there would be over 600 billion, so the longer runs below use fixed answers
  // instead.
  EXPECT_EQ(old(std::string(120, 'a') + "\xFF", pattern), 1);
  for (const size_t run : {120, 300, 2000}) {
    EXPECT_EQ(wildcmp(cs, std::string(run, 'a') + "\xFF", pattern), 1) << run;
    EXPECT_EQ(wildcmp(cs, std::string(run, 'a'), pattern), -1) << run;
    EXPECT_EQ(wildcmp(cs, std::string(run, 'a') + "b", pattern), 0) << run;
  }
}

TEST(charset_utf8, BoundedSearchKeepsEveryAnswer) {
  const std::vector<std::string> patterns = {"%a%b%",    "%a%a%a%b",  "%_a%_b%_",
                                             "%a_%_a%",  "a%b%a%b",   "%%a%%",
                                             "%_%_%_",   "_%a%_",     "%a%\\%%",
                                             "%\\_%a_",  "%a%b",      "%b%a%a%",
                                             "%ab%ba%",  "%a_b%b_a%", "%\xC3\xA0%a%",
                                             "%a%\xFF%", "%a%b\\",    "%a%\\",
                                             "a%%_%b_",  "%__%a__%",  "%\xF0\x9F\x98\x80%a%",
                                             "%a%_\xFF"};
  // The order matters: the random picks below use the first four entries as the common letters.
  // Lone bytes such as FF are included so that decoding fails in the middle of a search too.
  const std::vector<std::string> letters = {"a", "A", "b",  "B",    "\xC3\xA0",         "\xC3\x80",
                                            "%", "_", "\\", "\xFF", "\xF0\x9F\x98\x80", "\xC3"};
  const CHARSET_INFO& mb3 = qn_charset_utf8mb3_general_ci;
  const CHARSET_INFO& mb4 = qn_charset_utf8mb4_general_ci;
  const CHARSET_INFO& mb4_bin = qn_charset_utf8mb4_bin;
  const struct {
    const char* name;
    Bounded bounded;
    Unbounded old;
  } rows[] = {
      {"utf8mb3_general_ci", {mb3, false}, {mb3, &qn_decode_char_utf8mb3, mb3.unicode_case_info}},
      {"utf8mb4_general_ci",
       {mb4, false},
       {mb4, mb4.charset_ops->decode_char, mb4.unicode_case_info}},
      {"utf8mb4_bin", {mb4_bin, true}, {mb4_bin, mb4_bin.charset_ops->decode_char, nullptr}},
  };
  const CHARSET_INFO& wide = builtin_record("utf16_general_ci");
  const CHARSET_INFO& wide_bin = builtin_record("utf32_bin");
  const struct {
    const char* name;
    Bounded bounded;
    Unbounded old;
    // The values are a lone low surrogate for UTF-16 and 0x110000, one past the last code point,
    // for UTF-32. They contain zero bytes, hence the s suffix, which keeps the full length.
    std::string bad;  // one undecodable unit
  } wide_rows[] = {
      {"utf16_general_ci",
       {wide, false},
       {wide, wide.charset_ops->decode_char, wide.unicode_case_info},
       "\xDC\x00"s},
      {"utf32_bin",
       {wide_bin, false},
       {wide_bin, wide_bin.charset_ops->decode_char, nullptr},
       "\x00\x11\x00\x00"s},
  };
  // The fixed seed makes a failure repeatable. Both loops draw from this one generator, so
  // changing the first also changes the texts of the second.
  std::mt19937 random(20261227);
  for (const auto& row : wide_rows) {
    // The same texts and patterns in the wide form, each undecodable UTF-8 byte made a bad unit.
    const auto widen = [&row](const std::string& utf8) {
      std::string out;
      for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // A length of 0 marks a byte that cannot begin a character: 80 to C1, and F8 upwards.
        const size_t length = lead < 0x80                   ? 1
                              : lead >= 0xF0 && lead < 0xF8 ? 4
                              : lead >= 0xE0 && lead < 0xF0 ? 3
                              : lead >= 0xC2 && lead < 0xE0 ? 2
                                                            : 0;
        // Also catches a character cut off by the end of the text. Only one byte is skipped, so
        // the bytes after it are looked at on their own.
        if (length == 0 || i + length > utf8.size()) {
          out += row.bad;
          ++i;
          continue;
        }
        // The shift leaves just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two,
        // three or four bytes. For C3 A0 that is 3, then 3 << 6 | 0x20 gives 0xE0.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
        out += charset_test::unicode::encoded(row.bounded.cs, std::u32string(1, code));
        i += length;
      }
      return out;
    };
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int length = static_cast<int>(random() % 14);
      for (int i = 0; i < length; ++i) {
        // Picks 0 to 11 fall on the first four letters and 12 to 23 take each of the twelve once,
        // so a and b in either case make up 16 of 24.
        const unsigned pick = random() % 24;
        text += pick < 12 ? letters[pick % 4] : letters[pick - 12];
      }
      const std::string wide_text = widen(text);
      for (const std::string& pattern : patterns) {
        const std::string wide_pattern = widen(pattern);
        EXPECT_EQ(row.bounded(wide_text, wide_pattern), row.old(wide_text, wide_pattern))
            << row.name << " " << testing::PrintToString(text) << " LIKE "
            << testing::PrintToString(pattern);
      }
    }
  }
  for (const auto& row : rows) {
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int length = static_cast<int>(random() % 14);
      for (int i = 0; i < length; ++i) {
        // Mostly a and b, so that many starts are tried.
        const unsigned pick = random() % 24;
        text += pick < 12 ? letters[pick % 4] : letters[pick - 12];
      }
      std::string made;
      const int made_length = static_cast<int>(random() % 8);
      // Seven characters with the percent listed twice, so many wildcards come up most often. A
      // made pattern may be empty or end in a backslash.
      for (int i = 0; i < made_length; ++i) made += "%%_ab\\A"[random() % 7];
      for (const std::string& pattern : patterns) {
        EXPECT_EQ(row.bounded(text, pattern), row.old(text, pattern))
            << row.name << " " << testing::PrintToString(text) << " LIKE "
            << testing::PrintToString(pattern);
      }
      EXPECT_EQ(row.bounded(text, made), row.old(text, made))
          << row.name << " " << testing::PrintToString(text) << " LIKE "
          << testing::PrintToString(made);
    }
  }
}

// The two numbers passed to key are the room in bytes and the number of weights to fill. Missing
// weights are filled with spaces up to that number, and the pad flag goes on to fill all the room.
// "ab" with 8 and 3 gives six bytes, or eight with the flag.
TEST(charset_utf8, SortKeyTables) {
  const CHARSET_INFO& general = qn_charset_utf8mb3_general_ci;
  const CHARSET_INFO& general4 = qn_charset_utf8mb4_general_ci;
  const CHARSET_INFO& bin3 = qn_charset_utf8mb3_bin;
  const CHARSET_INFO& bin4 = qn_charset_utf8mb4_bin;
  EXPECT_EQ(key(general, "ab", 8, 3), "\x00\x41\x00\x42\x00\x20"s);
  EXPECT_EQ(key(general, "ab", 8, 3, qn_sort_key_pad_flag), "\x00\x41\x00\x42\x00\x20\x00\x20"s);
  // The room wins over the weight count and may cut a weight in two: three bytes hold A and only
  // the high byte of B.
  EXPECT_EQ(key(general, "ab", 3, 2), "\x00\x41\x00"s);
  EXPECT_EQ(key(general, "ab", 7, 2, qn_sort_key_pad_flag), "\x00\x41\x00\x42\x00\x20\x00"s);
  EXPECT_EQ(key(general, "\xC3\xA0", 4, 1), "\x00\x41"s);
  EXPECT_EQ(key(bin3, "\xC3\xA0", 4, 1), "\x00\xE0"s);
  EXPECT_EQ(key(general4, "\xF0\x9F\x98\x80", 4, 1), "\xFF\xFD"s);
  EXPECT_EQ(key(general,
                "a\xFF"
                "b",
                8, 3),
            "\x00\x41\x00\x20\x00\x20"s);  // ends at FF
  // The utf8mb4 _bin key uses three bytes for each weight, enough for any code point: U+1F600
  // becomes 01 F6 00.
  EXPECT_EQ(key(bin4, "\xF0\x9F\x98\x80", 8, 1), "\x01\xF6\x00"s);
  EXPECT_EQ(key(bin4, "a", 6, 2), "\x00\x00\x61\x00\x00\x20"s);
  EXPECT_EQ(key(bin4, "a", 8, 1, qn_sort_key_pad_flag), "\x00\x00\x61\x00\x00\x20\x00\x00"s);
  EXPECT_EQ(key(bin4, "ab", 4, 2), "\x00\x00\x61\x00"s);
  // The length is given for a column size in bytes: 8 / 4 is two characters of three bytes each,
  // so 6. The general collations use two bytes each: 9 / 3 * 2 is 6 for utf8mb3, and 8 / 4 * 2 is
  // 4 for utf8mb4.
  EXPECT_EQ(bin4.collation_ops->sort_key_length(&bin4, 8), 6u);
  EXPECT_EQ(general.collation_ops->sort_key_length(&general, 9), 6u);
  EXPECT_EQ(general4.collation_ops->sort_key_length(&general4, 8), 4u);
}

// Equal keys do not prove equal texts once a text is invalid. The key ends at FF and is filled
// with spaces, so it becomes that of "a", while the comparison goes on to the bytes and finds the
// extra one.
TEST(charset_utf8, InvalidTailComparesByBytesButSharesTheKey) {
  const CHARSET_INFO& cs = qn_charset_utf8mb4_general_ci;
  EXPECT_EQ(sign_of(compare_pad(cs, "a\xFF", "a")), 1);
  EXPECT_EQ(key(cs, "a\xFF", 8, 2), key(cs, "a", 8, 2));
}

TEST(charset_utf8, EveryCollationKeepsThePairContracts) {
  using charset_test::Like_bounds;
  using charset_test::Sort_keys;
  using charset_test::Text_pair;
  const std::string a_grave = "\xC3\x80", a_grave_small = "\xC3\xA0", sharp_s = "\xC3\x9F";
  const std::string grin = "\xF0\x9F\x98\x80", smile = "\xF0\x9F\x98\x83";
  const std::vector<Text_pair> common = {
      {"a", "A"},           {"a", a_grave},
      {"A", a_grave},       {sharp_s, "s"},
      {"a  ", "a"},         {"a\t", "a"},
      {"a ", "a\t"},        {grin, smile},
      {"a" + grin, "a"},    {a_grave, a_grave_small},
      {"A\xFFx", "a\xFFx"}, {"", "  "},
  };
  const std::vector<std::string> alphabet = {"a",
                                             "A",
                                             "b",
                                             " ",
                                             "\t",
                                             a_grave,
                                             a_grave_small,
                                             sharp_s,
                                             "s",
                                             "\xE2\x82\xAC",
                                             grin,
                                             smile,
                                             "\xEF\xBF\xBF",
                                             "z"};
  const char* names[] = {"utf8mb3_general_ci", "utf8mb3_tolower_ci", "utf8mb3_general_quarn500_ci",
                         "utf8mb3_bin",        "utf8mb4_general_ci", "utf8mb4_bin"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const CHARSET_INFO& cs = builtin_record(name);
    // Three bytes reach only U+FFFF, so the four-byte emoji cannot be encoded in these collations.
    const bool mb3 = cs.max_char_bytes == 3;
    std::vector<Text_pair> pairs;
    for (const Text_pair& pair : common) {
      // utf8mb3 holds no emoji: such pairs are invalid tails there, which the rule below keeps.
      if (!mb3 ||
          (pair.a.find('\xF0') == std::string::npos && pair.b.find('\xF0') == std::string::npos)) {
        pairs.push_back(pair);
      }
    }
    std::vector<std::string> letters;
    for (const std::string& letter : alphabet) {
      // Testing the first byte is enough because each entry is a single character. The pairs above
      // need a search instead, since an emoji may follow another letter there.
      if (!mb3 || letter[0] != '\xF0') letters.push_back(letter);
    }
    const auto random = charset_test::random_pairs(letters, 3000, 6, cs.id);
    pairs.insert(pairs.end(), random.begin(), random.end());
    for (const Sort_keys keys : {Sort_keys::unpadded, Sort_keys::padded}) {
      const charset_test::Pair_counts counts =
          charset_test::check_collation_pairs(cs, pairs, keys, Like_bounds::checked);
      // Guards against an empty success: with no equal pair, the rules for equal texts would never
      // have been exercised.
      EXPECT_GT(counts.equal, 0u);
      // Every pair must have had its keys compared, so none was skipped silently.
      EXPECT_EQ(counts.keys_compared, pairs.size());
    }
  }
}

}  // namespace
