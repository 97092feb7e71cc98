// The static collation data: page presence and layout, telling rows, the cut to eight weights,
// implicit weights on present pages, a line-by-line comparison with the weight tables in the
// reference data folder, the static records, the decomposition and combining-class tables,
// the script groups and the trie reads.
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/builtin_collations.h"
#include "catalogue/charset_ops_tables.h"
#include "uca/uca_data.h"
#include "uca/uca_implicit_weights.h"
#include "uca/uca_params.h"
#include "uca/unicode_decompositions.h"

namespace {

using Element = std::array<uint16_t, 3>;  // primary, secondary, tertiary

// Maps a version to its static record. The 9.0.0 case leaves the switch by a break, so the return
// after it also serves as the function's ending for a value outside the three cases.
const QN_UCA_DATA& data_of(QN_UCA_VERSION version) {
  switch (version) {
    case QN_UCA_400:
      return qn_uca_400_data;
    case QN_UCA_520:
      return qn_uca_520_data;
    case QN_UCA_900:
      break;
  }
  return qn_uca_900_data;
}

// Pages cover 256 code points, and max_char is the last code point of the last page. So 0xFFFF
// gives 0x10000 / 256 = 256 pages and 0x10FFFF gives 0x110000 / 256 = 4352.
uint64_t page_count(const QN_UCA_DATA& uca) { return (uca.max_char + 1) / 256; }

// The primaries of a 4.0.0 or 5.2.0 slot; *has_weights tells whether c has table weights.
std::vector<uint16_t> primaries(const QN_UCA_DATA& uca, uint64_t c, bool* has_weights) {
  // A null pointer and an empty list mean different things here. Null says that the tables hold
  // nothing for c, while a pointer to a 0 says that c is known and ignorable. Both yield an empty
  // vector, so callers need *has_weights to tell them apart.
  const uint16_t* weights = qn_uca_table_weights(&uca, c);
  *has_weights = weights != nullptr;
  std::vector<uint16_t> out;
  for (; weights != nullptr && *weights != 0; ++weights) out.push_back(*weights);
  return out;
}

// The 9.0.0 counterpart of primaries(). It must not be used on the older records, because it reads
// the page through the qn_uca900 accessors, which expect an element count per code point instead
// of a zero-terminated slot. An absent page gives an empty vector.
std::vector<Element> elements(const QN_UCA_DATA& uca, uint64_t c) {
  const uint16_t* page = qn_uca_page(&uca, c);
  std::vector<Element> out;
  if (page == nullptr) return out;
  for (unsigned k = 0; k < qn_uca900_element_count(page, c); ++k) {
    out.push_back({qn_uca900_weight(page, c, k, 0), qn_uca900_weight(page, c, k, 1),
                   qn_uca900_weight(page, c, k, 2)});
  }
  return out;
}

// Pages written as in "00-07, 09-19, 4D" (hexadecimal).
std::set<uint64_t> page_set(std::string_view text) {
  // A set makes the order of the ranges and a repeated page harmless. The blank after a comma
  // needs no trimming, since stoull skips leading white space.
  std::set<uint64_t> pages;
  std::istringstream in{std::string(text)};
  std::string item;
  while (std::getline(in, item, ',')) {
    const size_t dash = item.find('-');
    // Without a dash, find returns npos and substr(0, npos) is the whole item, so "4D" becomes the
    // range 4D to 4D. With one, "1D-2B" is cut into 1D and 2B and both ends are included, giving
    // fifteen pages.
    const uint64_t first = std::stoull(item.substr(0, dash), nullptr, 16);
    const uint64_t last =
        dash == std::string::npos ? first : std::stoull(item.substr(dash + 1), nullptr, 16);
    for (uint64_t p = first; p <= last; ++p) pages.insert(p);
  }
  return pages;
}

// Page numbers are code points divided by 256, so 4D stands for U+4D00 to U+4DFF. The comparison
// works in both directions: a page that is missing and a page that should not be there both fail
// the test.
TEST(uca_data, PagesArePresentWhereTheWeightTablesHaveLines) {
  const struct {
    QN_UCA_VERSION version;
    const char* pages;
  } cases[] = {
      {QN_UCA_400, "00-07, 09-19, 1D-2B, 2E-33, 4D, A0-A4, F9-FF"},
      {QN_UCA_520,
       "00-33, 4D, A0-AB, D7, F9-104, 108-10C, 10E, 110, 120-124, 130-134, 1D0-1D7, 1F0-1F2, "
       "2F8-2FA, E00-E01"},
      {QN_UCA_900,
       "00-33, 4D, A0-AB, D7, F9-10C, 10E, 110-118, 11A, 11C, 120-125, 130-134, 144-146, "
       "168-16B, 16F, 1B0, 1BC, 1D0-1DA, 1E0, 1E8-1E9, 1EE, 1F0-1F9, 2F8-2FA, E00-E01"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.version);
    const QN_UCA_DATA& uca = data_of(test.version);
    const std::set<uint64_t> want = page_set(test.pages);
    std::set<uint64_t> present;
    unsigned largest_length = 0;
    for (uint64_t p = 0; p < page_count(uca); ++p) {
      if (uca.pages[p] != nullptr) present.insert(p);
      // The older records give a slot length per page, and a length of 0 must go together with a
      // null page. If the two disagreed, a reader trusting one of them would index with the wrong
      // stride or follow a null pointer.
      if (uca.page_lengths != nullptr) {
        EXPECT_EQ(uca.page_lengths[p] != 0, uca.pages[p] != nullptr) << std::hex << p;
        largest_length = std::max<unsigned>(largest_length, uca.page_lengths[p]);
      } else if (uca.pages[p] != nullptr) {
        // Without page_lengths the sizes come from the page itself: its first 256 entries are the
        // element counts of its 256 code points. The largest count on a page stands in for the
        // page length.
        unsigned most = 0;
        for (unsigned c = 0; c < 256; ++c) most = std::max<unsigned>(most, uca.pages[p][c]);
        largest_length = std::max(largest_length, most);
      }
    }
    EXPECT_EQ(present, want);
    // At most eight weights (4.0.0, 5.2.0: page length 9) or eight elements (9.0.0).
    EXPECT_EQ(largest_length, test.version == QN_UCA_900 ? 8u : 9u);
  }
  // The counts follow from max_char and also bound the loop above, so a wrong max_char would
  // shorten or overrun the walk over the pages.
  EXPECT_EQ(page_count(qn_uca_400_data), 256u);
  EXPECT_EQ(page_count(qn_uca_520_data), 4352u);
  EXPECT_EQ(qn_uca_900_data.page_lengths, nullptr);
}

// At the primary level case and accents vanish: 'A', 'a' and U+00C0 share 0x0E33 in 4.0.0. U+00DF
// gives the same weight twice, as two letters would. U+0300 has an empty list but must still
// report has_weights, because it is ignorable and not unknown.
TEST(uca_data, TellingRowsOfThePrimaryTables) {
  const struct {
    QN_UCA_VERSION version;
    uint64_t code;
    std::vector<uint16_t> want;
  } cases[] = {
      {QN_UCA_400, 0x0009, {0x0201}}, {QN_UCA_400, 0x0020, {0x0209}},
      {QN_UCA_400, 'A', {0x0E33}},    {QN_UCA_400, 'a', {0x0E33}},
      {QN_UCA_400, 0x00C0, {0x0E33}}, {QN_UCA_400, 0x00E9, {0x0E8B}},
      {QN_UCA_400, 0x00C6, {0x0E38}}, {QN_UCA_400, 0x00DF, {0x0FEA, 0x0FEA}},
      {QN_UCA_400, 0x0300, {}},       {QN_UCA_520, 0x0020, {0x020A}},
      {QN_UCA_520, 'A', {0x120F}},    {QN_UCA_520, 'a', {0x120F}},
      {QN_UCA_520, 0x00E9, {0x126B}}, {QN_UCA_520, 0x0300, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.version << " U+" << std::hex << test.code);
    bool has_weights = false;
    EXPECT_EQ(primaries(data_of(test.version), test.code, &has_weights), test.want);
    EXPECT_TRUE(has_weights);
  }
}

// Here accents and case survive as lower levels. U+00C0 is the element of 'A' followed by one
// whose primary is 0, and 'a' differs from 'A' just in the tertiary, 0x0002 against 0x0008. U+0000
// keeps one element of zeros, which is not the same as having no elements.
TEST(uca_data, TellingRowsOfTheThreeLevelTable) {
  const struct {
    uint64_t code;
    std::vector<Element> want;
  } cases[] = {
      {0x0009, {{0x0201, 0x0020, 0x0002}}},
      {0x0020, {{0x0209, 0x0020, 0x0002}}},
      {'a', {{0x1C47, 0x0020, 0x0002}}},
      {'A', {{0x1C47, 0x0020, 0x0008}}},
      {0x00C0, {{0x1C47, 0x0020, 0x0008}, {0x0000, 0x0025, 0x0002}}},
      {0x00E9, {{0x1CAA, 0x0020, 0x0002}, {0x0000, 0x0024, 0x0002}}},
      {0x00DF, {{0x1E71, 0x0020, 0x0004}, {0x0000, 0x0110, 0x0004}, {0x1E71, 0x0020, 0x0004}}},
      {0x00C6, {{0x1C47, 0x0020, 0x000A}, {0x0000, 0x0110, 0x0004}, {0x1CAA, 0x0020, 0x000A}}},
      {0x0000, {{0x0000, 0x0000, 0x0000}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << test.code);
    EXPECT_EQ(elements(qn_uca_900_data, test.code), test.want);
  }
}

TEST(uca_data, LongExpansionsKeepTheirFirstEightWeights) {
  // U+FDFA has 18 collation elements in every version.
  bool has_weights = false;
  EXPECT_EQ(
      primaries(qn_uca_400_data, 0xFDFA, &has_weights),
      (std::vector<uint16_t>{0x1387, 0x13AB, 0x13C7, 0x0209, 0x1350, 0x13AB, 0x13AB, 0x13B7}));
  // Eight weights and the terminating 0 make a slot of nine.
  EXPECT_EQ(qn_uca_400_data.page_lengths[0xFD], 9);
  EXPECT_EQ(
      primaries(qn_uca_520_data, 0xFDFA, &has_weights),
      (std::vector<uint16_t>{0x18FC, 0x192B, 0x194F, 0x020A, 0x18AD, 0x192B, 0x192B, 0x193D}));
  EXPECT_EQ(qn_uca_520_data.page_lengths[0xFD], 9);
  const std::vector<Element> fdfa = elements(qn_uca_900_data, 0xFDFA);
  // An assertion that ends the test, since the indexing below would read outside a shorter vector.
  ASSERT_EQ(fdfa.size(), 8u);
  EXPECT_EQ(fdfa[0], (Element{0x2364, 0x0020, 0x001A}));
  EXPECT_EQ(fdfa[3], (Element{0x0209, 0x0020, 0x001A}));
  EXPECT_EQ(fdfa[7], (Element{0x23B1, 0x0020, 0x001A}));
}

// The first weight is a base plus c >> 15, the second is the low fifteen bits with 0x8000 set.
// U+0378 gives 0xFBC0 + 0 and 0x8378. U+E0000 gives 0xFBC0 + 0x1C = 0xFBDC and 0x8000, as its low
// bits are zero.
TEST(uca_data, CodePointsWithoutLinesOnPresentPagesHaveImplicitWeights) {
  bool has_weights = false;
  // Unassigned U+0378, Ext A U+4D00 (base 0xFB80), and U+E0000 on the tag page.
  EXPECT_EQ(primaries(qn_uca_400_data, 0x0378, &has_weights),
            (std::vector<uint16_t>{0xFBC0, 0x8378}));
  EXPECT_EQ(primaries(qn_uca_400_data, 0x4D00, &has_weights),
            (std::vector<uint16_t>{0xFB80, 0xCD00}));
  EXPECT_EQ(primaries(qn_uca_400_data, 0xE0000, &has_weights), std::vector<uint16_t>{});
  EXPECT_FALSE(has_weights);  // above max_char: the scanner weighs it 0xFFFD
  EXPECT_EQ(primaries(qn_uca_520_data, 0x0378, &has_weights),
            (std::vector<uint16_t>{0xFBC0, 0x8378}));
  EXPECT_EQ(primaries(qn_uca_520_data, 0x4D00, &has_weights),
            (std::vector<uint16_t>{0xFB80, 0xCD00}));
  EXPECT_EQ(primaries(qn_uca_520_data, 0xE0000, &has_weights),
            (std::vector<uint16_t>{0xFBDC, 0x8000}));
  // In 9.0.0 the pair is spread over two elements. The first carries the common secondary 0x0020
  // and tertiary 0x0002, the second has zeros there, so the code point counts once on the lower
  // levels.
  EXPECT_EQ(elements(qn_uca_900_data, 0x0378),
            (std::vector<Element>{{0xFBC0, 0x0020, 0x0002}, {0x8378, 0, 0}}));
  EXPECT_EQ(elements(qn_uca_900_data, 0x4D00),
            (std::vector<Element>{{0xFB80, 0x0020, 0x0002}, {0xCD00, 0, 0}}));
  EXPECT_EQ(elements(qn_uca_900_data, 0xE0000),
            (std::vector<Element>{{0xFBDC, 0x0020, 0x0002}, {0x8000, 0, 0}}));
  // The Han and Hangul syllable pages stay absent; the scanners compute their weights.
  for (const QN_UCA_DATA* uca : {&qn_uca_400_data, &qn_uca_520_data, &qn_uca_900_data}) {
    // A null page is the signal to compute weights, so these pages must not be filled in, even
    // with correct values, without changing what this test demands.
    EXPECT_EQ(qn_uca_page(uca, 0x4E00), nullptr);
    EXPECT_EQ(qn_uca_page(uca, 0xAC00), nullptr);
    EXPECT_EQ(qn_uca_page(uca, 0x20000), nullptr);
    // One past the last code point. Its page number is 0x1100 = 4352, just beyond the last page of
    // the larger records, so the lookup has to answer null before it indexes.
    EXPECT_EQ(qn_uca_page(uca, 0x110000), nullptr);
  }
}

// The single-code-point lines of a weight table file: code point -> collation elements.
std::map<uint64_t, std::vector<Element>> read_table_file(const std::string& name) {
  const std::string path = std::string(QUARN_REFERENCE_DATA_DIR) + "/unicode/" + name;
  std::ifstream in(path);
  // A file that can't be opened is recorded as a failure but does not stop the function. It then
  // returns an empty map, which the caller rejects by its size check.
  EXPECT_TRUE(in) << path;
  std::map<uint64_t, std::vector<Element>> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Comments go first, so that a semicolon or bracket inside one is not taken for data. Without
    // a '#', find returns npos and the line stays whole.
    line = line.substr(0, line.find('#'));
    const size_t semicolon = line.find(';');
    if (line.empty() || line[0] == '@' || semicolon == std::string::npos) continue;
    std::istringstream codes(line.substr(0, semicolon));
    std::vector<uint64_t> code_points;
    std::string code;
    while (codes >> code) code_points.push_back(std::stoull(code, nullptr, 16));
    // Lines with several code points are contractions. They have no place in the pages, which are
    // indexed by a single code point.
    if (code_points.size() != 1) continue;
    std::vector<Element> parsed;
    for (size_t open = line.find('[', semicolon); open != std::string::npos;
         open = line.find('[', open + 1)) {
      // [.PPPP.SSSS.TTTT] or [*PPPP.SSSS.TTTT.XXXX]
      Element element{};
      // The offset 2 skips the bracket and the '.' or '*' marker, and a level takes four digits
      // and a dot. In [.1C47.0020.0002] the levels start at 2, 7 and 12. A fourth level is
      // ignored, and so is the difference between the two markers.
      for (int level = 0; level < 3; ++level) {
        element[level] =
            static_cast<uint16_t>(std::stoul(line.substr(open + 2 + 5 * level, 4), nullptr, 16));
      }
      parsed.push_back(element);
    }
    lines[code_points[0]] = parsed;
  }
  return lines;
}

// The expected values for code points without a line come from the library's own function, so the
// file comparison proves that pages agree with it, not that it is right. Its results are pinned
// separately by ImplicitWeightsByRange.
std::vector<uint16_t> implicit_primaries(uint64_t c) {
  const QN_UCA_IMPLICIT implicit = qn_uca_implicit_weights(c);
  return {implicit.first, implicit.second};
}

// Builds the same two-element shape that the 9.0.0 pages hold, so that it can be compared directly
// with the result of elements().
std::vector<Element> implicit_elements(uint64_t c) {
  const QN_UCA_IMPLICIT implicit = qn_uca900_implicit_weights(c);
  return {{implicit.first, 0x0020, 0x0002}, {implicit.second, 0, 0}};
}

// The v400 column also applies to 5.2.0. Most rows sit on a range boundary, where an off-by-one
// shows. Tangut in 9.0.0 counts from the start of its range instead of using the low fifteen bits:
// U+18AFF - 0x17000 = 0x1AFF, which with 0x8000 set is 0x9AFF.
TEST(uca_data, ImplicitWeightsByRange) {
  const struct {
    uint64_t code;
    QN_UCA_IMPLICIT v400, v900;
  } cases[] = {
      {0x3400, {0xFB80, 0xB400}, {0xFB80, 0xB400}},  // CJK Extension A
      {0x4DB5, {0xFB80, 0xCDB5}, {0xFB80, 0xCDB5}},
      {0x4DB6, {0xFBC0, 0xCDB6}, {0xFBC0, 0xCDB6}},  // unassigned
      {0x4E00, {0xFB40, 0xCE00}, {0xFB40, 0xCE00}},  // CJK unified ideographs
      {0x9FA6, {0xFBC1, 0x9FA6}, {0xFB41, 0x9FA6}},  // a 9.0.0 ideograph only
      {0x9FD6, {0xFBC1, 0x9FD6}, {0xFBC1, 0x9FD6}},
      {0xFA0E, {0xFBC1, 0xFA0E}, {0xFB41, 0xFA0E}},
      {0x17000, {0xFBC2, 0xF000}, {0xFB00, 0x8000}},  // Tangut
      {0x18AFF, {0xFBC3, 0x8AFF}, {0xFB00, 0x9AFF}},
      {0x20000, {0xFBC4, 0x8000}, {0xFB84, 0x8000}},  // CJK Extension B
      {0x2CEA1, {0xFBC5, 0xCEA1}, {0xFB85, 0xCEA1}},  // end of Extension E
      {0x2CEA2, {0xFBC5, 0xCEA2}, {0xFBC5, 0xCEA2}},
      {0xE0000, {0xFBDC, 0x8000}, {0xFBDC, 0x8000}},
      {0x10FFFF, {0xFBE1, 0xFFFF}, {0xFBE1, 0xFFFF}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << test.code);
    const QN_UCA_IMPLICIT v400 = qn_uca_implicit_weights(test.code);
    const QN_UCA_IMPLICIT v900 = qn_uca900_implicit_weights(test.code);
    EXPECT_EQ((std::pair{v400.first, v400.second}), (std::pair{test.v400.first, test.v400.second}));
    EXPECT_EQ((std::pair{v900.first, v900.second}), (std::pair{test.v900.first, test.v900.second}));
  }
}

// Every line of the weight table files is in the pages as its version keeps it, and every
// other code point of a present page holds the implicit weights.
TEST(uca_data, PagesAgreeWithTheWeightTableFiles) {
  const struct {
    QN_UCA_VERSION version;
    const char* file;
  } cases[] = {{QN_UCA_400, "allkeys-4.0.0.txt"},
               {QN_UCA_520, "allkeys-5.2.0.txt"},
               {QN_UCA_900, "allkeys-9.0.0.txt"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.file);
    const QN_UCA_DATA& uca = data_of(test.version);
    const std::map<uint64_t, std::vector<Element>> lines = read_table_file(test.file);
    // Keeps an unreadable or badly parsed file from passing as a table in which nearly everything
    // is implicit.
    ASSERT_GT(lines.size(), 15000u);
    size_t mismatches = 0;
    // The limit keeps a wholly wrong table from flooding the output. It is tested between pages,
    // so the page on which the tenth mismatch falls is still reported in full.
    for (uint64_t p = 0; p < page_count(uca) && mismatches < 10; ++p) {
      if (uca.pages[p] == nullptr) continue;
      for (uint64_t c = p * 256; c < p * 256 + 256; ++c) {
        const auto line = lines.find(c);
        bool same;
        if (test.version == QN_UCA_900) {
          // Elements with a zero primary stay and count toward the eight, so the cut is made on
          // the list as the file gives it.
          std::vector<Element> want = line != lines.end() ? line->second : implicit_elements(c);
          if (want.size() > 8) want.resize(8);
          same = elements(uca, c) == want;
        } else {
          // Zero primaries are dropped before the cut, so they do not use up room. The three
          // elements of U+00DF in the 9.0.0 data include one with primary 0; under this rule such
          // a line would leave two weights.
          std::vector<uint16_t> want;
          if (line == lines.end()) {
            want = implicit_primaries(c);
          } else {
            for (const Element& e : line->second) {
              if (e[0] != 0 && want.size() < 8) want.push_back(e[0]);
            }
          }
          bool has_weights = false;
          // The slot also keeps its terminating 0.
          same = primaries(uca, c, &has_weights) == want && want.size() < uca.page_lengths[p];
        }
        if (!same) {
          ADD_FAILURE() << "U+" << std::hex << c << " differs from the file";
          ++mismatches;
        }
      }
    }
    // The opposite direction. The loop above skips absent pages, so a line whose page is missing
    // would go unnoticed there. Lines above max_char must have no page, which matters for 4.0.0
    // with its limit of 0xFFFF.
    for (const auto& [code, _] : lines) {
      if (code <= uca.max_char) {
        EXPECT_NE(qn_uca_page(&uca, code), nullptr) << std::hex << "U+" << code;
      } else {
        EXPECT_EQ(qn_uca_page(&uca, code), nullptr) << std::hex << "U+" << code;
      }
    }
  }
}

// The static records are complete in themselves: no parent, no owned pages and no contractions.
// The extra weights are zero in the two older records and set in 9.0.0.
TEST(uca_data, StaticRecordsHoldTheirFieldValues) {
  struct Fields {
    const QN_UCA_DATA* uca;
    QN_UCA_VERSION version;
    uint64_t max_char;
    std::array<uint64_t, 12> positions;
    std::array<uint16_t, 3> extra;
  };
  const Fields cases[] = {
      {&qn_uca_400_data,
       QN_UCA_400,
       0xFFFF,
       {0x0009, 0xA48C, 0x0332, 0x20EA, 0, 0xFE73, 0, 0xFE73, 0, 0, 0x0009, 0x2183},
       {0, 0, 0}},
      {&qn_uca_520_data,
       QN_UCA_520,
       0x10FFFF,
       {0x0009, 0x1342E, 0x0332, 0x101FD, 0, 0xFE73, 0, 0xFE73, 0, 0, 0x0009, 0x1D371},
       {0, 0, 0}},
      {&qn_uca_900_data,
       QN_UCA_900,
       0x10FFFF,
       {0x0009, 0x14646, 0x0332, 0x101FD, 0, 0xFE73, 0, 0xFE73, 0, 0, 0x0009, 0x1D371},
       {0x54A4, 0x0115, 0x0020}},
  };
  for (const Fields& want : cases) {
    const QN_UCA_DATA& uca = *want.uca;
    SCOPED_TRACE(uca.version);
    EXPECT_EQ(uca.version, want.version);
    EXPECT_EQ(uca.parent, nullptr);
    EXPECT_EQ(uca.max_char, want.max_char);
    EXPECT_EQ(uca.page_owned, nullptr);
    EXPECT_FALSE(uca.has_contractions);
    EXPECT_EQ(uca.contractions, nullptr);
    EXPECT_EQ(uca.contraction_flags, nullptr);
    // Gathered in the same order as the positions in the table above, so one comparison covers
    // them. A reordering here must be matched in all three rows.
    const std::array<uint64_t, 12> positions = {uca.first_non_ignorable,
                                                uca.last_non_ignorable,
                                                uca.first_primary_ignorable,
                                                uca.last_primary_ignorable,
                                                uca.first_secondary_ignorable,
                                                uca.last_secondary_ignorable,
                                                uca.first_tertiary_ignorable,
                                                uca.last_tertiary_ignorable,
                                                uca.first_trailing,
                                                uca.last_trailing,
                                                uca.first_variable,
                                                uca.last_variable};
    EXPECT_EQ(positions, want.positions);
    EXPECT_EQ((std::array<uint16_t, 3>{uca.extra_primary, uca.extra_secondary, uca.extra_tertiary}),
              want.extra);
  }
}

// 5.2.0 and 9.0.0 records name their data; a 4.0.0 record gets its data from its init slot.
TEST(uca_data, CompiledRecordsNameTheDataOfTheirVersion) {
  // The operations that use 4.0.0 or 5.2.0 weights. A collation whose operations are neither here
  // nor the 9.0.0 ones is expected to name no data, so a new set of operations of this kind has to
  // be added.
  const std::set<const QN_COLLATION_OPS*> uca_400_520 = {
      &qn_collation_ops_uca_utf8, &qn_collation_ops_uca_ucs2, &qn_collation_ops_uca_utf16,
      &qn_collation_ops_uca_utf32, &qn_collation_ops_gb18030_unicode_520_ci};
  size_t with_400 = 0, with_520 = 0, with_900 = 0;
  // The table ends with a null pointer and has no separate count.
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    const CHARSET_INFO& cs = **entry;
    SCOPED_TRACE(cs.name);
    const std::string_view name = cs.name;
    if (cs.collation_ops == &qn_collation_ops_uca900) {
      EXPECT_EQ(cs.uca_data, &qn_uca_900_data);
      ++with_900;
    } else if (uca_400_520.count(cs.collation_ops) != 0) {
      // Both versions share the same operations, so the name's suffix is what separates them. A
      // 4.0.0 record must hold null here.
      const bool is_520 = name.ends_with("_unicode_520_ci");
      EXPECT_EQ(cs.uca_data, is_520 ? &qn_uca_520_data : nullptr);
      ++(is_520 ? with_520 : with_400);
    } else {
      EXPECT_EQ(cs.uca_data, nullptr);
    }
  }
  // Exact counts, so that the loop cannot pass by finding too few records. Adding or removing a
  // collation of one of these kinds means changing its number.
  EXPECT_EQ(with_400, 115u);
  EXPECT_EQ(with_520, 6u);
  EXPECT_EQ(with_900, 62u);
}

// Full means that the mapping has been applied until nothing more decomposes. U+01DF maps to
// U+00E4 U+0304 in the database, and U+00E4 in turn to U+0061 U+0308, so the entry holds three
// code points and zeros after them.
TEST(uca_data, CanonicalDecompositionsAreFull) {
  const QN_UNICODE_DECOMPOSITION* entry = qn_unicode_decomposition_find(0x01DF);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->type, QN_DECOMPOSITION_CANONICAL);
  EXPECT_EQ(std::vector<uint64_t>(entry->decomposition, entry->decomposition + 6),
            (std::vector<uint64_t>{0x0061, 0x0308, 0x0304, 0, 0, 0}));
  size_t canonical = 0, longest = 0;
  for (size_t i = 0; i < qn_unicode_decompositions_count; ++i) {
    const QN_UNICODE_DECOMPOSITION& e = qn_unicode_decompositions[i];
    if (i > 0) {
      // Strictly rising codes give the table its order and rule out duplicates.
      EXPECT_LT(qn_unicode_decompositions[i - 1].code, e.code);
    }
    // QN_DECOMPOSITION_WIDE serves as the upper bound of the type numbers, so a type added after
    // it would fail here.
    EXPECT_LE(e.type, QN_DECOMPOSITION_WIDE);
    EXPECT_NE(e.decomposition[0], 0u) << std::hex << e.code;
    if (e.type != QN_DECOMPOSITION_CANONICAL) continue;
    ++canonical;
    size_t length = 0;
    // Ends at the first 0 or when the array is full, as a mapping of the greatest length has no
    // terminator. A part may have an entry of its own, but not a canonical one, or the mapping
    // would have stopped too early.
    for (; length < QN_DECOMPOSITION_LENGTH && e.decomposition[length] != 0; ++length) {
      const QN_UNICODE_DECOMPOSITION* part = qn_unicode_decomposition_find(e.decomposition[length]);
      EXPECT_TRUE(part == nullptr || part->type != QN_DECOMPOSITION_CANONICAL)
          << std::hex << "U+" << e.code << " holds U+" << e.decomposition[length];
    }
    longest = std::max(longest, length);
  }
  EXPECT_EQ(qn_unicode_decompositions_count, 5722u);
  EXPECT_EQ(canonical, 2060u);
  // Four is below the six places of an entry, so no canonical mapping is cut, unlike the
  // compatibility mapping of U+FDFA.
  EXPECT_EQ(longest, 4u);
}

TEST(uca_data, DecompositionTypesAndCutMappings) {
  const struct {
    uint64_t code;
    uint32_t type;
    std::vector<uint64_t> want;
  } cases[] = {
      {0x00C5, QN_DECOMPOSITION_CANONICAL, {0x0041, 0x030A}},
      {0x212B, QN_DECOMPOSITION_CANONICAL, {0x0041, 0x030A}},  // singleton, then again
      {0x00A0, QN_DECOMPOSITION_NO_BREAK, {0x0020}},
      {0x2460, QN_DECOMPOSITION_CIRCLE, {0x0031}},
      {0xFB01, QN_DECOMPOSITION_COMPAT, {0x0066, 0x0069}},
      {0xFF21, QN_DECOMPOSITION_WIDE, {0x0041}},
      // Eighteen code points in the database, six kept.
      {0xFDFA, QN_DECOMPOSITION_ISOLATED, {0x0635, 0x0644, 0x0649, 0x0020, 0x0627, 0x0644}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << test.code);
    const QN_UNICODE_DECOMPOSITION* entry = qn_unicode_decomposition_find(test.code);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, test.type);
    std::vector<uint64_t> want = test.want;
    // Pads with zeros to the stored length, so the comparison also checks that unused places are
    // 0. U+00A0 becomes 0x0020 and five zeros.
    want.resize(QN_DECOMPOSITION_LENGTH);
    EXPECT_EQ(std::vector<uint64_t>(entry->decomposition, entry->decomposition + 6), want);
  }
  EXPECT_EQ(qn_unicode_decomposition_find('a'), nullptr);
  EXPECT_EQ(qn_unicode_decomposition_find(0xAC00), nullptr);  // Hangul: by arithmetic
}

// A code point missing from the table has class 0, as with 'a' and U+10FFFF. The table itself must
// therefore hold no zero class, since such an entry would say the same as its absence.
TEST(uca_data, CombiningClasses) {
  const std::pair<uint64_t, uint32_t> cases[] = {{0x0300, 230}, {0x0308, 230}, {0x0323, 220},
                                                 {0x05B0, 10},  {0x093C, 7},   {0x1D165, 216},
                                                 {'a', 0},      {0x00E4, 0},   {0x10FFFF, 0}};
  for (const auto& [code, want] : cases) {
    EXPECT_EQ(qn_unicode_combining_class(code), want) << std::hex << "U+" << code;
  }
  for (size_t i = 0; i < qn_unicode_combining_classes_count; ++i) {
    EXPECT_NE(qn_unicode_combining_classes[i].combining_class, 0u);
    if (i > 0) {
      EXPECT_LT(qn_unicode_combining_classes[i - 1].code, qn_unicode_combining_classes[i].code);
    }
  }
  // Every code point of the 9.0.0 database with a non-zero class.
  EXPECT_EQ(qn_unicode_combining_classes_count, 814u);
}

// Each group's range runs from its script's first to its last primary in the 9.0.0 data.
TEST(uca_data, CharGroupsBoundTheirScripts) {
  const struct {
    QN_CHAR_GROUP group;
    uint64_t first, last;  // code points weighing the range's ends
  } cases[] = {
      {QN_CHAR_GROUP_LATIN, 'a', 0x02AD},
      {QN_CHAR_GROUP_CYRILLIC, 0x0430, 0x04CF},
      {QN_CHAR_GROUP_ARABIC, 0x0621, 0x077B},
      {QN_CHAR_GROUP_KANA, 0x3041, 0x3093},
  };
  // The core group comes first and has no script to look up, so it is checked by its neighbour. It
  // ends directly below Latin, which begins at the primary of 'a', 0x1C47, so its end is 0x1C46.
  EXPECT_EQ(qn_uca_char_groups[0].group, QN_CHAR_GROUP_CORE);
  EXPECT_EQ(qn_uca_char_groups[0].begin, 0);
  EXPECT_EQ(qn_uca_char_groups[0].end, qn_uca_char_groups[1].begin - 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Skips the core group, so the cases must stand in the order of the table.
    const QN_CHAR_GROUP_RANGE& range = qn_uca_char_groups[i + 1];
    SCOPED_TRACE(range.group);
    EXPECT_EQ(range.group, cases[i].group);
    // The range ends are primaries, so just the first weight of the first element counts. at(0)
    // throws if the code point has no elements, where plain indexing would be undefined.
    EXPECT_EQ(elements(qn_uca_900_data, cases[i].first).at(0)[0], range.begin);
    EXPECT_EQ(elements(qn_uca_900_data, cases[i].last).at(0)[0], range.end);
  }
}

// Builds a trie node with its children inside it. The braces zero the remaining fields, and the
// first weight is set from the code point, which makes nodes distinct.
QN_UCA_CONTRACTION node(uint64_t code, bool is_tail,
                        std::vector<QN_UCA_CONTRACTION> children = {}) {
  QN_UCA_CONTRACTION n{};
  n.code = code;
  n.is_tail = is_tail;
  n.children = std::move(children);
  n.weights[0] = static_cast<uint16_t>(code);
  return n;
}

// A path must lead to a node marked as a tail. 'h' is a tail and also has a child, so "ch" and
// "chz" are both found. "c" reaches a node that is no tail and gives null, and "chx" must not fall
// back to the shorter "ch".
TEST(uca_data, ContractionLookupFollowsTheWholePath) {
  // "ch", "chz" and "lj"; "c" and "l" only start contractions.
  const std::vector<QN_UCA_CONTRACTION> trie = {
      node('c', false, {node('h', true, {node('z', true)})}),
      node('l', false, {node('j', true)}),
  };
  const struct {
    std::vector<uint64_t> path;
    uint64_t tail;  // 0: none
  } cases[] = {{{'c', 'h'}, 'h'}, {{'c', 'h', 'z'}, 'z'}, {{'l', 'j'}, 'j'}, {{'c'}, 0},
               {{'c', 'x'}, 0},   {{'c', 'h', 'x'}, 0},   {{'a', 'b'}, 0},   {{}, 0}};
  for (const auto& test : cases) {
    const QN_UCA_CONTRACTION* found =
        qn_uca_contraction_lookup(&trie, test.path.data(), test.path.size());
    // 0 can stand for null because no node in the trie has code 0.
    EXPECT_EQ(found != nullptr ? found->code : 0, test.tail) << test.path.size();
  }
  // Unlike the lookup, this searches one level and ignores is_tail, so 'l' is found. The address
  // is compared, so the result must point into the given vector and is valid no longer than that
  // vector's contents.
  EXPECT_EQ(qn_uca_contraction_find(trie, 'l'), &trie[1]);
  EXPECT_EQ(qn_uca_contraction_find(trie, 'd'), nullptr);
  EXPECT_EQ(qn_uca_contraction_find({}, 'c'), nullptr);
  const uint64_t pair[2] = {'c', 'h'};
  // A record without contractions has a null pointer for them, as the static ones do, so the
  // lookup has to accept it.
  EXPECT_EQ(qn_uca_contraction_lookup(nullptr, pair, 2), nullptr);
}

}  // namespace
