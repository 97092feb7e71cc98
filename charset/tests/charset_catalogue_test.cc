/*
 * Checks the built-in collation records of the charset library against expected values written out
 * here. Helpers gather the records from an array of records, a table of pointers and the
 * separately exported filename record, and most tests walk that joined sequence to compare ids,
 * names, scalar fields, case pages, rules texts, byte maps and operation tables. Two tests call
 * the records' own functions on sample bytes to check character lengths. The last group walks the
 * registry of operation tables and checks which slots are filled, partly against a text catalogue
 * read at run time. No test writes to a library record: where one has to be changed, the test uses
 * a local one.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ascii_byte_tables.h"
#include "catalogue/builtin_collations.h"
#include "catalogue/charset_ops_tables.h"
#include "catalogue/operation_tables.h"
#include "catalogue/placeholder_ops.h"
#include "qn_charsets.h"
#include "tables/unicode_case_pages.h"

namespace {

// Every built-in record: the list, then the table, then filename.
std::vector<CHARSET_INFO*> list_records() {
  // The list is an array of the records themselves and ends at an entry whose name is null, so the
  // pointer advances by whole records. The pointers returned lead into the library's own array,
  // which lets later tests compare addresses as well as contents.
  std::vector<CHARSET_INFO*> records;
  for (CHARSET_INFO* cs = qn_builtin_collation_list; cs->name != nullptr; ++cs) {
    records.push_back(cs);
  }
  return records;
}

// Walks an array of pointers, unlike the list, and stops at a null pointer rather than at a null
// name. An entry with a null name would thus still be returned; the name assertion in
// CarriesEveryCollationUnderItsNumberOnce catches that.
std::vector<CHARSET_INFO*> table_records() {
  std::vector<CHARSET_INFO*> records;
  for (CHARSET_INFO** cs = qn_builtin_collation_table; *cs != nullptr; ++cs) {
    records.push_back(*cs);
  }
  return records;
}

// Joins the three sources in a fixed order and builds a new vector on each call. filename is
// appended by hand because neither array holds it: 61 list entries, 225 table entries and filename
// make 287. The pointers are borrowed from the library, so callers must not free them.
std::vector<CHARSET_INFO*> all_records() {
  std::vector<CHARSET_INFO*> records = list_records();
  for (CHARSET_INFO* cs : table_records()) records.push_back(cs);
  records.push_back(&qn_charset_filename);
  return records;
}

// Compares whole charset names by content, since one side is a string_view; asking for utf16 does
// not return the utf16le records. The result keeps the order of all_records, and an unknown name
// gives an empty vector, not an error.
std::vector<CHARSET_INFO*> records_of(std::string_view charset) {
  std::vector<CHARSET_INFO*> records;
  for (CHARSET_INFO* cs : all_records()) {
    if (cs->charset_name == charset) records.push_back(cs);
  }
  return records;
}

// Searches by exact collation name and returns null when there is none.
// RecordsUseTheirOperationTables dereferences the result directly and so depends on its names
// being in the catalogue, while TabulatedRecordsCarryTheirFields asserts on it first.
const CHARSET_INFO* by_name(std::string_view name) {
  for (CHARSET_INFO* cs : all_records()) {
    if (cs->name == name) return cs;
  }
  return nullptr;
}

// With a mask of several bits, one set bit is enough for true.
bool has(const CHARSET_INFO& cs, uint32_t bit) { return (cs.state & bit) != 0; }

// The collations after UCA 4.0.0 and 5.2.0 (gb18030_unicode_520_ci among them).
bool is_uca_400_520(const CHARSET_INFO& cs) {
  // Membership is decided by the address of the collation table, not by the name, so a record
  // moved to another table changes family in each test that asks. The expected counts give 121
  // members: 48 on the UTF-8 table, 24 on each of the ucs2, utf16 and utf32 tables, and one
  // gb18030 record, which the family test has to leave out.
  return cs.collation_ops == &qn_collation_ops_uca_utf8 ||
         cs.collation_ops == &qn_collation_ops_uca_ucs2 ||
         cs.collation_ops == &qn_collation_ops_uca_utf16 ||
         cs.collation_ops == &qn_collation_ops_uca_utf32 ||
         cs.collation_ops == &qn_collation_ops_gb18030_unicode_520_ci;
}

// utf8mb4_0900_bin has 0900 in its name but a collation table of its own, so it is not a member.
// The case page test, which wants it too, adds id 309 by hand.
bool is_uca_900(const CHARSET_INFO& cs) { return cs.collation_ops == &qn_collation_ops_uca900; }

// The length test has to come first because both sizes are unsigned: with a text shorter than the
// tail the subtraction would wrap to a huge position and substr would throw.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The collations that the UCA 4.0.0 and 5.2.0 families add to a Unicode charset, by offset
// from the charset's base id.
constexpr const char* kUcaSuffixes[] = {
    "_unicode_ci", "_icelandic_ci", "_latvian_ci",     "_romanian_ci",  "_slovenian_ci",
    "_polish_ci",  "_estonian_ci",  "_spanish_ci",     "_swedish_ci",   "_turkish_ci",
    "_czech_ci",   "_danish_ci",    "_lithuanian_ci",  "_slovak_ci",    "_spanish2_ci",
    "_roman_ci",   "_persian_ci",   "_esperanto_ci",   "_hungarian_ci", "_sinhala_ci",
    "_german2_ci", "_croatian_ci",  "_unicode_520_ci", "_vietnamese_ci"};
// Id of the first UCA collation of each charset. A collation's id is this base plus its index in
// kUcaSuffixes: utf8mb4 starts at 224 and _turkish_ci has index 9, so utf8mb4_turkish_ci is 233.
// The 24 suffixes fill base to base + 23, and their order is part of the expected data, because
// inserting or moving one shifts the ids of those after it.
constexpr std::pair<const char*, uint32_t> kUcaBases[] = {
    {"utf16", 101}, {"ucs2", 128}, {"utf32", 160}, {"utf8mb3", 192}, {"utf8mb4", 224}};

// The languages of the 9.0.0 ai_ci/as_cs pairs numbered from 255 and 278 ("" is the root).
constexpr const char* kUca900Languages[] = {
    "",   "de_pb", "is", "lv",      "ro", "sl",    "pl", "et", "es", "sv",    "tr", "cs",
    "da", "lt",    "sk", "es_trad", "la", nullptr, "eo", "hu", "hr", nullptr, "vi"};

// One explicit expectation, for a record whose id does not come from the base-plus-index rules. An
// id that those rules also produce would be reported as a duplicate by expected_records.
struct Named_id {
  uint32_t id;
  const char* name;
  const char* charset;
};

// The records named one by one.
constexpr Named_id kNamedRecords[] = {
    {32, "armscii8_general_ci", "armscii8"},
    {64, "armscii8_bin", "armscii8"},
    {11, "ascii_general_ci", "ascii"},
    {65, "ascii_bin", "ascii"},
    {1, "big5_chinese_ci", "big5"},
    {84, "big5_bin", "big5"},
    {63, "binary", "binary"},
    {26, "cp1250_general_ci", "cp1250"},
    {66, "cp1250_bin", "cp1250"},
    {34, "cp1250_czech_cs", "cp1250"},
    {44, "cp1250_croatian_ci", "cp1250"},
    {99, "cp1250_polish_ci", "cp1250"},
    {51, "cp1251_general_ci", "cp1251"},
    {50, "cp1251_bin", "cp1251"},
    {14, "cp1251_bulgarian_ci", "cp1251"},
    {23, "cp1251_ukrainian_ci", "cp1251"},
    {52, "cp1251_general_cs", "cp1251"},
    {57, "cp1256_general_ci", "cp1256"},
    {67, "cp1256_bin", "cp1256"},
    {59, "cp1257_general_ci", "cp1257"},
    {58, "cp1257_bin", "cp1257"},
    {29, "cp1257_lithuanian_ci", "cp1257"},
    {4, "cp850_general_ci", "cp850"},
    {80, "cp850_bin", "cp850"},
    {40, "cp852_general_ci", "cp852"},
    {81, "cp852_bin", "cp852"},
    {36, "cp866_general_ci", "cp866"},
    {68, "cp866_bin", "cp866"},
    {95, "cp932_japanese_ci", "cp932"},
    {96, "cp932_bin", "cp932"},
    {3, "dec8_swedish_ci", "dec8"},
    {69, "dec8_bin", "dec8"},
    {97, "eucjpms_japanese_ci", "eucjpms"},
    {98, "eucjpms_bin", "eucjpms"},
    {19, "euckr_korean_ci", "euckr"},
    {85, "euckr_bin", "euckr"},
    {17, "filename", "filename"},
    {248, "gb18030_chinese_ci", "gb18030"},
    {249, "gb18030_bin", "gb18030"},
    {250, "gb18030_unicode_520_ci", "gb18030"},
    {24, "gb2312_chinese_ci", "gb2312"},
    {86, "gb2312_bin", "gb2312"},
    {28, "gbk_chinese_ci", "gbk"},
    {87, "gbk_bin", "gbk"},
    {92, "geostd8_general_ci", "geostd8"},
    {93, "geostd8_bin", "geostd8"},
    {25, "greek_general_ci", "greek"},
    {70, "greek_bin", "greek"},
    {16, "hebrew_general_ci", "hebrew"},
    {71, "hebrew_bin", "hebrew"},
    {6, "hp8_english_ci", "hp8"},
    {72, "hp8_bin", "hp8"},
    {37, "keybcs2_general_ci", "keybcs2"},
    {73, "keybcs2_bin", "keybcs2"},
    {7, "koi8r_general_ci", "koi8r"},
    {74, "koi8r_bin", "koi8r"},
    {22, "koi8u_general_ci", "koi8u"},
    {75, "koi8u_bin", "koi8u"},
    {8, "latin1_swedish_ci", "latin1"},
    {47, "latin1_bin", "latin1"},
    {5, "latin1_german1_ci", "latin1"},
    {15, "latin1_danish_ci", "latin1"},
    {31, "latin1_german2_ci", "latin1"},
    {48, "latin1_general_ci", "latin1"},
    {49, "latin1_general_cs", "latin1"},
    {94, "latin1_spanish_ci", "latin1"},
    {9, "latin2_general_ci", "latin2"},
    {77, "latin2_bin", "latin2"},
    {2, "latin2_czech_cs", "latin2"},
    {21, "latin2_hungarian_ci", "latin2"},
    {27, "latin2_croatian_ci", "latin2"},
    {30, "latin5_turkish_ci", "latin5"},
    {78, "latin5_bin", "latin5"},
    {41, "latin7_general_ci", "latin7"},
    {79, "latin7_bin", "latin7"},
    {20, "latin7_estonian_cs", "latin7"},
    {42, "latin7_general_cs", "latin7"},
    {38, "macce_general_ci", "macce"},
    {43, "macce_bin", "macce"},
    {39, "macroman_general_ci", "macroman"},
    {53, "macroman_bin", "macroman"},
    {13, "sjis_japanese_ci", "sjis"},
    {88, "sjis_bin", "sjis"},
    {10, "swe7_swedish_ci", "swe7"},
    {82, "swe7_bin", "swe7"},
    {18, "tis620_thai_ci", "tis620"},
    {89, "tis620_bin", "tis620"},
    {35, "ucs2_general_ci", "ucs2"},
    {90, "ucs2_bin", "ucs2"},
    {159, "ucs2_general_quarn500_ci", "ucs2"},
    {12, "ujis_japanese_ci", "ujis"},
    {91, "ujis_bin", "ujis"},
    {54, "utf16_general_ci", "utf16"},
    {55, "utf16_bin", "utf16"},
    {56, "utf16le_general_ci", "utf16le"},
    {62, "utf16le_bin", "utf16le"},
    {60, "utf32_general_ci", "utf32"},
    {61, "utf32_bin", "utf32"},
    {33, "utf8mb3_general_ci", "utf8mb3"},
    {83, "utf8mb3_bin", "utf8mb3"},
    {76, "utf8mb3_tolower_ci", "utf8mb3"},
    {223, "utf8mb3_general_quarn500_ci", "utf8mb3"},
    {45, "utf8mb4_general_ci", "utf8mb4"},
    {46, "utf8mb4_bin", "utf8mb4"},
    {303, "utf8mb4_ja_0900_as_cs", "utf8mb4"},
    {304, "utf8mb4_ja_0900_as_cs_ks", "utf8mb4"},
    {305, "utf8mb4_0900_as_ci", "utf8mb4"},
    {306, "utf8mb4_ru_0900_ai_ci", "utf8mb4"},
    {307, "utf8mb4_ru_0900_as_cs", "utf8mb4"},
    {308, "utf8mb4_zh_0900_as_cs", "utf8mb4"},
    {309, "utf8mb4_0900_bin", "utf8mb4"},
    {310, "utf8mb4_nb_0900_ai_ci", "utf8mb4"},
    {311, "utf8mb4_nb_0900_as_cs", "utf8mb4"},
    {312, "utf8mb4_nn_0900_ai_ci", "utf8mb4"},
    {313, "utf8mb4_nn_0900_as_cs", "utf8mb4"},
    {314, "utf8mb4_sr_latn_0900_ai_ci", "utf8mb4"},
    {315, "utf8mb4_sr_latn_0900_as_cs", "utf8mb4"},
    {316, "utf8mb4_bs_0900_ai_ci", "utf8mb4"},
    {317, "utf8mb4_bs_0900_as_cs", "utf8mb4"},
    {318, "utf8mb4_bg_0900_ai_ci", "utf8mb4"},
    {319, "utf8mb4_bg_0900_as_cs", "utf8mb4"},
    {320, "utf8mb4_gl_0900_ai_ci", "utf8mb4"},
    {321, "utf8mb4_gl_0900_as_cs", "utf8mb4"},
    {322, "utf8mb4_mn_cyrl_0900_ai_ci", "utf8mb4"},
    {323, "utf8mb4_mn_cyrl_0900_as_cs", "utf8mb4"},
};

// Owns its strings because many of the expected names are put together at run time from a charset
// or language and a suffix.
struct Expected_record {
  std::string name;
  std::string charset;
};

// Every record the catalogue must carry, by id.
std::map<uint32_t, Expected_record> expected_records() {
  // Merges the explicit rows with the two generated families: 125 rows, 5 charsets times 24
  // suffixes, and 21 languages times two, which makes 287. The map is keyed by id, so the order of
  // the three steps does not matter.
  std::map<uint32_t, Expected_record> expected;
  const auto add = [&](uint32_t id, std::string name, std::string charset) {
    // emplace keeps an existing entry and returns false, so two rows or rules that claim the same
    // id are reported here instead of one quietly hiding the other.
    EXPECT_TRUE(expected.emplace(id, Expected_record{name, charset}).second) << id;
  };
  for (const Named_id& record : kNamedRecords) add(record.id, record.name, record.charset);
  for (const auto& [charset, base] : kUcaBases) {
    for (uint32_t i = 0; i < std::size(kUcaSuffixes); ++i) {
      add(base + i, std::string(charset) + kUcaSuffixes[i], charset);
    }
  }
  for (uint32_t i = 0; i < std::size(kUca900Languages); ++i) {
    // A null entry stands for a pair of ids without a collation and keeps the index in step for
    // the languages after it. Index 17 leaves 272 and 295 free, index 21 leaves 276 and 299.
    if (kUca900Languages[i] == nullptr) continue;
    // The extra underscore is added only after a language code, so that the root names do not get
    // two in a row. Index 0 gives utf8mb4_0900_ai_ci at 255 and utf8mb4_0900_as_cs at 278; index 2
    // gives utf8mb4_is_0900_ai_ci at 257 and utf8mb4_is_0900_as_cs at 280.
    const std::string prefix =
        std::string("utf8mb4_") + kUca900Languages[i] + (*kUca900Languages[i] != '\0' ? "_" : "");
    add(255 + i, prefix + "0900_ai_ci", "utf8mb4");
    add(278 + i, prefix + "0900_as_cs", "utf8mb4");
  }
  return expected;
}

// Works in both directions: each record found must be expected, and equal counts without a
// repeated id then mean that no expected record is absent. Duplicates are searched for across the
// list, the table and filename together, because the three share one range of ids and one set of
// names.
TEST(charset_catalogue, CarriesEveryCollationUnderItsNumberOnce) {
  const auto expected = expected_records();
  const auto records = all_records();
  EXPECT_EQ(records.size(), 287u);
  EXPECT_EQ(expected.size(), 287u);

  std::set<uint32_t> ids;
  std::set<std::string> names;
  for (const CHARSET_INFO* cs : records) {
    // Stops before the name is turned into a std::string and passed to strlen below, both of which
    // need a real string.
    ASSERT_NE(cs->name, nullptr);
    SCOPED_TRACE(cs->name);
    EXPECT_TRUE(ids.insert(cs->id).second) << "id used twice";
    EXPECT_TRUE(names.insert(cs->name).second) << "name used twice";
    EXPECT_EQ(cs->primary_id, 0u);
    EXPECT_EQ(cs->binary_id, 0u);
    // Names are compared after lower-casing, so compiled names are lower case already.
    EXPECT_TRUE(std::none_of(cs->name, cs->name + std::strlen(cs->name),
                             [](char c) { return c >= 'A' && c <= 'Z'; }));
    const auto want = expected.find(cs->id);
    // An ASSERT, since the two lines after it dereference the iterator.
    ASSERT_NE(want, expected.end()) << "unexpected id " << cs->id;
    EXPECT_EQ(cs->name, want->second.name);
    EXPECT_EQ(cs->charset_name, want->second.charset);
  }
  EXPECT_EQ(*ids.rbegin(), 323u);  // utf8mb4_mn_cyrl_0900_as_cs

  // Pins the unused ids as well, so a new collation has to be entered here and in the expected
  // tables. There are 36 of them up to 323: ten single ids and runs of 7, 8, 7 and 4. Together
  // with the 287 records they account for all 323 numbers.
  std::set<uint32_t> free_ids;
  for (uint32_t id = 1; id <= 323; ++id) {
    if (!ids.count(id)) free_ids.insert(id);
  }
  std::set<uint32_t> listed_free = {100, 125, 126, 127, 272, 276, 295, 299, 301, 302};
  for (uint32_t id = 152; id <= 158; ++id) listed_free.insert(id);
  for (uint32_t id = 184; id <= 191; ++id) listed_free.insert(id);
  for (uint32_t id = 216; id <= 222; ++id) listed_free.insert(id);
  for (uint32_t id = 251; id <= 254; ++id) listed_free.insert(id);
  EXPECT_EQ(free_ids, listed_free);
}

// Fixes which of the two arrays a record belongs to. The sizes matter beyond this test: 61 and 225
// plus filename give the 287 records that the other tests count on.
TEST(charset_catalogue, ArraysHoldTheirFamiliesAndExportedRecordsAreTableEntries) {
  const auto list = list_records();
  const auto table = table_records();
  EXPECT_EQ(list.size(), 61u);
  EXPECT_EQ(table.size(), 225u);

  // The list: the records of the table-driven 8-bit and ascii tables, less five.
  for (const CHARSET_INFO* cs : list) {
    SCOPED_TRACE(cs->name);
    EXPECT_TRUE(cs->charset_ops == &qn_charset_ops_8bit ||
                cs->charset_ops == &qn_charset_ops_ascii);
  }
  // Only the list is searched for these five; that they exist at all follows from the test of ids
  // and names. The comparison goes through string_view, so it looks at the characters and not at
  // the address of the name.
  for (const char* name : {"latin1_swedish_ci", "latin1_german2_ci", "latin1_bin",
                           "latin2_czech_cs", "cp1250_czech_cs"}) {
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const CHARSET_INFO* cs) {
      return cs->name == std::string_view(name);
    })) << name;
  }

  // The first eight table entries are compared by position. A record inserted among or ahead of
  // them fails here once the sizes above are adjusted, although ids and names would still be
  // right.
  const char* head[] = {
      "binary",          "latin1_swedish_ci", "latin1_bin",      "latin1_german2_ci",
      "big5_chinese_ci", "big5_bin",          "cp1250_czech_cs", "cp932_japanese_ci"};
  for (size_t i = 0; i < std::size(head); ++i) EXPECT_STREQ(table[i]->name, head[i]);

  // Each exported object must be the very record that the table points to, not an equal copy.
  // std::count compares addresses, and a result of 1 also rules out a repeated entry. A change
  // made through the exported name is therefore seen by code that reaches the record through the
  // table.
  const std::pair<CHARSET_INFO*, uint32_t> exported[] = {{&qn_charset_bin, 63},
                                                         {&qn_charset_latin1, 8},
                                                         {&qn_charset_latin1_bin, 47},
                                                         {&qn_charset_utf32_unicode_ci, 160},
                                                         {&qn_charset_utf8mb3_bin, 83},
                                                         {&qn_charset_utf8mb3_general_ci, 33},
                                                         {&qn_charset_utf8mb3_tolower_ci, 76},
                                                         {&qn_charset_utf8mb3_unicode_ci, 192},
                                                         {&qn_charset_utf8mb4_0900_ai_ci, 255},
                                                         {&qn_charset_utf8mb4_0900_bin, 309},
                                                         {&qn_charset_utf8mb4_bin, 46},
                                                         {&qn_charset_utf8mb4_general_ci, 45}};
  for (const auto& [record, id] : exported) {
    EXPECT_EQ(record->id, id);
    EXPECT_EQ(std::count(table.begin(), table.end(), record), 1) << record->name;
  }
  EXPECT_EQ(default_charset_info, &qn_charset_latin1);

  // filename is reached only through its exported name.
  EXPECT_EQ(qn_charset_filename.id, 17u);
  EXPECT_EQ(std::count(table.begin(), table.end(), &qn_charset_filename), 0);
  for (const CHARSET_INFO* cs : list) EXPECT_NE(cs->id, 17u);
  for (const CHARSET_INFO* cs : table) EXPECT_NE(cs->id, 17u);
}

// Facts shared by all records of one charset, with the ids of its primary and binary collations.
// primary is a single id, while binary is a set because the number differs: utf8mb4 has 46 and
// 309, filename has none, and the binary charset uses 63 for both roles.
struct Charset_row {
  const char* charset;
  const char* description;  // of the charset's records (see the description test)
  uint32_t min_bytes, max_bytes;
  uint32_t primary;
  std::set<uint32_t> binary;
  size_t records;
};

// These rows also serve as the list of charsets. DescriptionsAreThoseOfTheCharsets looks each
// charset up with at(), which throws if there is no row for it. The last column adds up to 287, so
// a new record means raising its charset's count here too.
const Charset_row kCharsets[] = {
    {"armscii8", "ARMSCII-8 Armenian", 1, 1, 32, {64}, 2},
    {"ascii", "US ASCII", 1, 1, 11, {65}, 2},
    {"big5", "Big5 Traditional Chinese", 1, 2, 1, {84}, 2},
    {"binary", "Binary pseudo charset", 1, 1, 63, {63}, 1},
    {"cp1250", "Windows Central European", 1, 1, 26, {66}, 5},
    {"cp1251", "Windows Cyrillic", 1, 1, 51, {50}, 5},
    {"cp1256", "Windows Arabic", 1, 1, 57, {67}, 2},
    {"cp1257", "Windows Baltic", 1, 1, 59, {58}, 3},
    {"cp850", "DOS West European", 1, 1, 4, {80}, 2},
    {"cp852", "DOS Central European", 1, 1, 40, {81}, 2},
    {"cp866", "DOS Russian", 1, 1, 36, {68}, 2},
    {"cp932", "SJIS for Windows Japanese", 1, 2, 95, {96}, 2},
    {"dec8", "DEC West European", 1, 1, 3, {69}, 2},
    {"eucjpms", "UJIS for Windows Japanese", 1, 3, 97, {98}, 2},
    {"euckr", "EUC-KR Korean", 1, 2, 19, {85}, 2},
    {"filename", nullptr, 1, 5, 17, {}, 1},
    {"gb18030", "China National Standard GB18030", 1, 4, 248, {249}, 3},
    {"gb2312", "GB2312 Simplified Chinese", 1, 2, 24, {86}, 2},
    {"gbk", "GBK Simplified Chinese", 1, 2, 28, {87}, 2},
    {"geostd8", "GEOSTD8 Georgian", 1, 1, 92, {93}, 2},
    {"greek", "ISO 8859-7 Greek", 1, 1, 25, {70}, 2},
    {"hebrew", "ISO 8859-8 Hebrew", 1, 1, 16, {71}, 2},
    {"hp8", "HP West European", 1, 1, 6, {72}, 2},
    {"keybcs2", "DOS Kamenicky Czech-Slovak", 1, 1, 37, {73}, 2},
    {"koi8r", "KOI8-R Relcom Russian", 1, 1, 7, {74}, 2},
    {"koi8u", "KOI8-U Ukrainian", 1, 1, 22, {75}, 2},
    {"latin1", "cp1252 West European", 1, 1, 8, {47}, 8},
    {"latin2", "ISO 8859-2 Central European", 1, 1, 9, {77}, 5},
    {"latin5", "ISO 8859-9 Turkish", 1, 1, 30, {78}, 2},
    {"latin7", "ISO 8859-13 Baltic", 1, 1, 41, {79}, 4},
    {"macce", "Mac Central European", 1, 1, 38, {43}, 2},
    {"macroman", "Mac West European", 1, 1, 39, {53}, 2},
    {"sjis", "Shift-JIS Japanese", 1, 2, 13, {88}, 2},
    {"swe7", "7bit Swedish", 1, 1, 10, {82}, 2},
    {"tis620", "TIS620 Thai", 1, 1, 18, {89}, 2},
    {"ucs2", "UCS-2 Unicode", 2, 2, 35, {90}, 27},
    {"ujis", "EUC-JP Japanese", 1, 3, 12, {91}, 2},
    {"utf16", "UTF-16 Unicode", 2, 4, 54, {55}, 26},
    {"utf16le", "UTF-16LE Unicode", 2, 4, 56, {62}, 2},
    {"utf32", "UTF-32 Unicode", 4, 4, 60, {61}, 26},
    {"utf8mb3", "UTF-8 Unicode", 1, 3, 33, {83}, 28},
    {"utf8mb4", "UTF-8 Unicode", 1, 4, 255, {46, 309}, 89},
};

// The number of distinct charset names and the record count of each row work together. As each row
// has to find its records, an equal number of names and rows leaves no room for a charset without
// a row.
TEST(charset_catalogue, EveryCharsetHasOnePrimaryAndItsBinaryCollations) {
  std::set<std::string> charsets;
  for (const CHARSET_INFO* cs : all_records()) charsets.insert(cs->charset_name);
  EXPECT_EQ(charsets.size(), std::size(kCharsets));

  for (const Charset_row& row : kCharsets) {
    SCOPED_TRACE(row.charset);
    const auto records = records_of(row.charset);
    EXPECT_EQ(records.size(), row.records);
    // Primary ids are collected in a vector and not in a set, so the comparison with a one-element
    // vector fails for a second primary as well as for none.
    std::vector<uint32_t> primaries;
    std::set<uint32_t> binaries;
    for (const CHARSET_INFO* cs : records) {
      if (has(*cs, CS_STATE_PRIMARY)) primaries.push_back(cs->id);
      if (has(*cs, CS_STATE_BINARY)) binaries.insert(cs->id);
      EXPECT_EQ(cs->min_char_bytes, row.min_bytes) << cs->name;
      EXPECT_EQ(cs->max_char_bytes, row.max_bytes) << cs->name;
    }
    EXPECT_EQ(primaries, std::vector<uint32_t>{row.primary});
    EXPECT_EQ(binaries, row.binary);
  }
}

// Records per operation table, as the catalogue assigns them.
TEST(charset_catalogue, RecordsUseTheirOperationTables) {
  // Users are counted by table address. One record on the wrong table disturbs two counts, but two
  // records that trade tables leave all counts as they were, which is why some records are also
  // checked by name at the end.
  std::map<const QN_CHARSET_OPS*, size_t> charset_users;
  std::map<const QN_COLLATION_OPS*, size_t> collation_users;
  for (const CHARSET_INFO* cs : all_records()) {
    ++charset_users[cs->charset_ops];
    ++collation_users[cs->collation_ops];
  }
  const std::pair<const QN_CHARSET_OPS*, size_t> charset_tables[] = {
      {&qn_charset_ops_8bit, 61},       {&qn_charset_ops_ascii, 2},
      {&qn_charset_ops_latin1, 3},      {&qn_charset_ops_tis620, 2},
      {&qn_charset_ops_binary, 1},      {&qn_charset_ops_big5, 2},
      {&qn_charset_ops_cp932, 2},       {&qn_charset_ops_euckr, 2},
      {&qn_charset_ops_eucjpms, 2},     {&qn_charset_ops_gb2312, 2},
      {&qn_charset_ops_gbk, 2},         {&qn_charset_ops_sjis, 2},
      {&qn_charset_ops_ujis, 2},        {&qn_charset_ops_gb18030, 2},
      {&qn_charset_ops_gb18030_uca, 1}, {&qn_charset_ops_utf8mb3, 28},
      {&qn_charset_ops_filename, 1},    {&qn_charset_ops_utf8mb4, 89},
      {&qn_charset_ops_ucs2, 27},       {&qn_charset_ops_utf16, 26},
      {&qn_charset_ops_utf16le, 2},     {&qn_charset_ops_utf32, 26}};
  // The size has to be compared before the loop on the next line: operator[] adds a zero entry for
  // a table that no record uses, which would change the size.
  EXPECT_EQ(charset_users.size(), std::size(charset_tables));
  for (const auto& [table, users] : charset_tables) EXPECT_EQ(charset_users[table], users);

  const std::pair<const QN_COLLATION_OPS*, size_t> collation_tables[] = {
      {&qn_collation_ops_8bit_simple, 39},    {&qn_collation_ops_8bit_bin, 25},
      {&qn_collation_ops_mb_bin, 9},          {&qn_collation_ops_uca900, 62},
      {&qn_collation_ops_uca_utf8, 48},       {&qn_collation_ops_uca_ucs2, 24},
      {&qn_collation_ops_uca_utf16, 24},      {&qn_collation_ops_uca_utf32, 24},
      {&qn_collation_ops_utf8mb3_general, 3}, {&qn_collation_ops_ucs2_general, 2},
      {&qn_collation_ops_utf16_general, 2},   {&qn_collation_ops_utf16_bin, 2}};
  // The twelve tables listed above have several users each; the remaining 23 collation tables
  // serve one record each. The numbers close: the listed users add up to 264, and 264 + 23 = 287.
  // The single-user tables are counted but not named, and the count is taken before operator[] can
  // add entries to the map.
  size_t singles = 0;
  for (const auto& [table, users] : collation_users) singles += users == 1;
  EXPECT_EQ(collation_users.size(), std::size(collation_tables) + 23);
  EXPECT_EQ(singles, 23u);
  for (const auto& [table, users] : collation_tables) EXPECT_EQ(collation_users[table], users);

  // Some assignments that the counts alone do not pin.
  EXPECT_EQ(by_name("latin1_swedish_ci")->collation_ops, &qn_collation_ops_8bit_simple);
  EXPECT_EQ(by_name("tis620_bin")->collation_ops, &qn_collation_ops_8bit_bin);
  EXPECT_EQ(by_name("tis620_thai_ci")->charset_ops, &qn_charset_ops_tis620);
  EXPECT_EQ(by_name("latin2_czech_cs")->charset_ops, &qn_charset_ops_8bit);
  EXPECT_EQ(by_name("gb18030_unicode_520_ci")->charset_ops, &qn_charset_ops_gb18030_uca);
  EXPECT_EQ(by_name("utf16le_bin")->collation_ops, &qn_collation_ops_utf16_bin);
  EXPECT_EQ(by_name("filename")->collation_ops, &qn_collation_ops_filename);
  EXPECT_EQ(by_name("utf8mb4_0900_bin")->collation_ops, &qn_collation_ops_utf8mb4_0900_bin);
}

// One answer that mbcharlen must give for each record of the charsets named. value is wider than a
// byte because gb18030 also accepts two bytes packed into one number.
struct Length_case {
  const char* charsets;  // space-separated
  unsigned value;
  unsigned length;
};

// Many rows sit on both sides of a range's edge. For big5, 0xA0 and 0xFA answer 1 while 0xA1 and
// 0xF9 answer 2, so lead bytes run from A1 to F9. In the UTF-8 rows 0 marks a byte that cannot
// start a character: 0x80 is a continuation byte and 0xC1 could only begin an overlong form. In
// the packed gb18030 rows the low byte decides: 81 with 40 gives 2, 81 with 30 gives 4, and 81
// with 7F gives 0.
const Length_case kMbcharlen[] = {
    {"armscii8 ascii binary cp1250 latin1 latin2 tis620 swe7 macroman", 0x00, 1},
    {"armscii8 ascii binary cp1250 latin1 latin2 tis620 swe7 macroman", 0x80, 1},
    {"armscii8 ascii binary cp1250 latin1 latin2 tis620 swe7 macroman", 0xFF, 1},
    {"big5", 0x41, 1},
    {"big5", 0xA0, 1},
    {"big5", 0xA1, 2},
    {"big5", 0xF9, 2},
    {"big5", 0xFA, 1},
    {"gb2312", 0xA0, 1},
    {"gb2312", 0xA1, 2},
    {"gb2312", 0xF7, 2},
    {"gb2312", 0xF8, 1},
    {"gbk euckr", 0x80, 1},
    {"gbk euckr", 0x81, 2},
    {"gbk euckr", 0xFE, 2},
    {"gbk euckr", 0xFF, 1},
    {"sjis cp932", 0x80, 1},
    {"sjis cp932", 0x81, 2},
    {"sjis cp932", 0x9F, 2},
    {"sjis cp932", 0xA0, 1},
    {"sjis cp932", 0xDF, 1},
    {"sjis cp932", 0xE0, 2},
    {"sjis cp932", 0xFC, 2},
    {"sjis cp932", 0xFD, 1},
    {"ujis eucjpms", 0x41, 1},
    {"ujis eucjpms", 0x8E, 2},
    {"ujis eucjpms", 0x8F, 3},
    {"ujis eucjpms", 0xA0, 1},
    {"ujis eucjpms", 0xA1, 2},
    {"ujis eucjpms", 0xFE, 2},
    {"ujis eucjpms", 0xFF, 1},
    // gb18030 needs a second byte: a lead alone says 0, a lead and trail as one number say 2
    // or 4.
    {"gb18030", 0x41, 1},
    {"gb18030", 0x80, 1},
    {"gb18030", 0x81, 0},
    {"gb18030", 0xFE, 0},
    {"gb18030", 0xFF, 1},
    {"gb18030", 0x8140, 2},
    {"gb18030", 0xFEFE, 2},
    {"gb18030", 0x8130, 4},
    {"gb18030", 0x8139, 4},
    {"gb18030", 0x817F, 0},
    {"gb18030", 0x8120, 0},
    {"gb18030", 0xFF40, 0},
    {"utf8mb3 utf8mb4 filename", 0x7F, 1},
    {"utf8mb3 utf8mb4 filename", 0x80, 0},
    {"utf8mb3 utf8mb4 filename", 0xC1, 0},
    {"utf8mb3 utf8mb4 filename", 0xC2, 2},
    {"utf8mb3 utf8mb4 filename", 0xDF, 2},
    {"utf8mb3 utf8mb4 filename", 0xE0, 3},
    {"utf8mb3 utf8mb4 filename", 0xEF, 3},
    {"utf8mb3 filename", 0xF0, 0},
    {"utf8mb3 filename", 0xF7, 0},
    {"utf8mb4", 0xF0, 4},
    {"utf8mb4", 0xF7, 4},
    {"utf8mb3 utf8mb4 filename", 0xF8, 0},
    {"ucs2", 0x00, 2},
    {"ucs2", 0xD8, 2},
    {"utf32", 0x00, 4},
    {"utf32", 0xD8, 4},
    // utf16le judges the first byte as utf16 does.
    {"utf16 utf16le", 0x00, 2},
    {"utf16 utf16le", 0xD7, 2},
    {"utf16 utf16le", 0xD8, 4},
    {"utf16 utf16le", 0xDB, 4},
    {"utf16 utf16le", 0xDC, 2},
};

// Splits the charsets column of a test row: "gbk euckr" gives gbk and euckr, so one row can cover
// several charsets that agree.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> out;
  std::string word;
  for (const char* p = text;; ++p) {
    // The terminator counts as one more separator, so the last word is stored before the function
    // returns. Empty words are dropped, which makes repeated or trailing spaces harmless and gives
    // an empty vector for an empty text.
    if (*p == ' ' || *p == '\0') {
      if (!word.empty()) out.push_back(word);
      word.clear();
      if (*p == '\0') return out;
    } else {
      word += *p;
    }
  }
}

TEST(charset_catalogue, MbcharlenOfEveryRecordOverLeadBytes) {
  for (const Length_case& c : kMbcharlen) {
    for (const std::string& charset : words(c.charsets)) {
      const auto records = records_of(charset);
      // A misspelt charset name yields no records, and the loop below would then pass without
      // checking anything.
      ASSERT_FALSE(records.empty()) << charset;
      for (const CHARSET_INFO* cs : records) {
        ASSERT_NE(cs->charset_ops->mbcharlen, nullptr) << cs->name;
        EXPECT_EQ(cs->charset_ops->mbcharlen(cs, c.value), c.length)
            << cs->name << " value 0x" << std::hex << c.value;
      }
    }
  }
}

// One byte sequence and the length that is_mb_char must report for it. A length of 0 covers two
// cases that the caller cannot tell apart from the result: a single-byte character, such as 41 in
// UTF-8, and a sequence that is cut short or invalid, such as E2 82.
struct Multibyte_case {
  const char* charsets;
  std::vector<uint8_t> bytes;
  unsigned length;
};

// Several rows are cut short to show that the end of the range is respected: A4 alone gives 0 in
// big5, and so does a gb18030 sequence of three bytes out of four. F0 9F 98 80 is U+1F600, the
// same character as D8 3D DE 00 in utf16: 0x10000 + (0x3D << 10) + 0x200. F4 90 80 80 would be
// 0x110000, above the last code point, and gives 0.
const Multibyte_case kIsMbChar[] = {
    {"big5", {0xA4, 0x40}, 2},
    {"big5", {0xA4, 0x7F}, 0},
    {"big5", {0xA4}, 0},
    {"big5", {0x41, 0x41}, 0},
    {"gb2312", {0xB0, 0xA1}, 2},
    {"gb2312", {0xB0, 0x41}, 0},
    {"gbk", {0x81, 0x40}, 2},
    {"gbk", {0x81, 0x7F}, 0},
    {"gbk", {0xFF, 0x40}, 0},
    {"sjis cp932", {0x83, 0x41}, 2},
    {"sjis cp932", {0x81, 0x7F}, 0},
    {"sjis cp932", {0xA1, 0x41}, 0},
    {"ujis eucjpms", {0x8E, 0xB1}, 2},
    {"ujis eucjpms", {0x8E, 0xA0}, 0},
    {"ujis eucjpms", {0x8F, 0xB0, 0xA1}, 3},
    {"ujis eucjpms", {0x8F, 0xB0}, 0},
    {"ujis eucjpms", {0xA4, 0xA2}, 2},
    {"ujis eucjpms", {0xA4}, 0},
    {"euckr", {0x81, 0x41}, 2},
    {"euckr", {0x81, 0x5B}, 0},
    {"euckr", {0xB0, 0xA1}, 2},
    {"gb18030", {0x81, 0x40}, 2},
    {"gb18030", {0x81, 0x30, 0x81, 0x30}, 4},
    {"gb18030", {0x81, 0x30, 0x81}, 0},
    {"gb18030", {0x81, 0x30, 0x81, 0x7F}, 0},
    {"gb18030", {0x80, 0x40}, 0},
    {"utf8mb3 utf8mb4 filename", {0x41}, 0},
    {"utf8mb3 utf8mb4 filename", {0xC3, 0xA9}, 2},
    {"utf8mb3 utf8mb4 filename", {0xE2, 0x82, 0xAC}, 3},
    {"utf8mb3 utf8mb4 filename", {0xE2, 0x82}, 0},
    {"utf8mb3 utf8mb4 filename", {0xED, 0xA0, 0x80}, 0},  // a surrogate
    {"utf8mb3 utf8mb4 filename", {0xE0, 0x80, 0x80}, 0},  // overlong
    {"utf8mb3 utf8mb4 filename", {0xC0, 0x80}, 0},
    {"utf8mb3 filename", {0xF0, 0x9F, 0x98, 0x80}, 0},
    {"utf8mb4", {0xF0, 0x9F, 0x98, 0x80}, 4},
    {"utf8mb4", {0xF4, 0x90, 0x80, 0x80}, 0},
    {"utf8mb4", {0xF0, 0x9F, 0x98}, 0},
    {"ucs2", {0x00, 0x41}, 2},
    {"ucs2", {0x00}, 0},
    {"utf32", {0x00, 0x00, 0x00, 0x41}, 4},
    {"utf32", {0x00, 0x00, 0x00}, 0},
    {"utf16", {0xD8, 0x3D, 0xDE, 0x00}, 4},
    {"utf16", {0xDE, 0x00}, 0},
    {"utf16", {0xD8, 0x3D}, 0},
    {"utf16", {0xD8, 0x3D, 0x00, 0x41}, 0},
    {"utf16", {0x00, 0x41}, 2},
    {"utf16le", {0x3D, 0xD8, 0x00, 0xDE}, 4},
    {"utf16le", {0x41, 0x00}, 2},
    {"utf16le", {0x00, 0xDE}, 0},
};

// Each row runs against all records of its charsets, not just one, because records of a single
// charset may use different operation tables. gb18030 does: two of its records share one table and
// the third has another.
TEST(charset_catalogue, IsMbCharOfEveryMultibyteRecord) {
  for (const Multibyte_case& c : kIsMbChar) {
    for (const std::string& charset : words(c.charsets)) {
      for (const CHARSET_INFO* cs : records_of(charset)) {
        ASSERT_NE(cs->charset_ops->is_mb_char, nullptr) << cs->name;
        // The range ends exactly at the size of the vector, so a row that is cut short offers no
        // further byte to read. On failure, the pointer difference in the message gives the index
        // of the row.
        const char* begin = reinterpret_cast<const char*>(c.bytes.data());
        EXPECT_EQ(cs->charset_ops->is_mb_char(cs, begin, begin + c.bytes.size()), c.length)
            << cs->name << " case " << (&c - kIsMbChar);
      }
    }
  }
  // Single-byte charsets leave this slot null instead of supplying a function that returns 0, so
  // callers have to test the pointer before calling through it.
  for (const char* charset : {"latin1", "ascii", "tis620", "binary", "koi8r"}) {
    for (const CHARSET_INFO* cs : records_of(charset)) {
      EXPECT_EQ(cs->charset_ops->is_mb_char, nullptr) << cs->name;
    }
  }
}

// Expected scalar fields of one record. The defaults describe a single-byte, space-padded
// collation with one compare level, so a row states only what differs. The rows use designated
// initialisers, which C++ accepts only in declaration order; moving a field here means reordering
// the rows that name it.
struct Scalars {
  const char* name = nullptr;
  uint32_t state = 0;
  uint32_t min_bytes = 1, max_bytes = 1, length_bytes = 1;
  uint32_t multiplier = 1;
  uint8_t upcase = 1, downcase = 1;
  uint64_t min_sort = 0;
  std::optional<uint64_t> max_sort = std::nullopt;  // unset where none is given for the record
  uint8_t pad_char = 32, backslash_unsafe = 0, levels = 1;
  uint32_t pad_mode = QN_PAD_SPACE;
};

// Uses EXPECT throughout, so one run reports all the differing fields of a record, with its name
// in the trace.
void expect_scalars(const CHARSET_INFO& cs, const Scalars& want) {
  SCOPED_TRACE(cs.name);
  EXPECT_EQ(cs.state, want.state) << std::hex << cs.state;
  EXPECT_EQ(cs.min_char_bytes, want.min_bytes);
  EXPECT_EQ(cs.max_char_bytes, want.max_bytes);
  EXPECT_EQ(cs.max_char_length_bytes, want.length_bytes);
  EXPECT_EQ(cs.sort_key_multiplier, want.multiplier);
  EXPECT_EQ(cs.upcase_growth, want.upcase);
  EXPECT_EQ(cs.downcase_growth, want.downcase);
  EXPECT_EQ(cs.min_sort_code, want.min_sort);
  // An unset value skips the comparison, but an explicit 0 is compared. latin2_czech_cs must
  // therefore really hold 0, while the field is left unchecked for utf8mb4_0900_bin.
  if (want.max_sort) {
    EXPECT_EQ(cs.max_sort_code, *want.max_sort) << std::hex << cs.max_sort_code;
  }
  EXPECT_EQ(cs.pad_char_code, want.pad_char);
  EXPECT_EQ(cs.backslash_escape_unsafe, want.backslash_unsafe);
  EXPECT_EQ(cs.compare_levels, want.levels);
  EXPECT_EQ(cs.pad_mode, want.pad_mode);
}

// The records whose fields are given one by one.
const Scalars kTabulated[] = {
    {.name = "binary", .state = 0x31, .max_sort = 0xFF, .pad_char = 0, .pad_mode = QN_NO_PAD},
    // Used without init as the default record: it holds what its init computes (the micro
    // sign weighs most).
    {.name = "latin1_swedish_ci", .state = 0x21, .max_sort = 0xB5},
    {.name = "latin1_bin", .state = 0x11, .max_sort = 0xFF},
    {.name = "latin1_german2_ci", .state = 0x41, .multiplier = 2, .max_sort = 247},
    {.name = "latin2_czech_cs", .state = 0x441, .multiplier = 4, .max_sort = 0, .levels = 4},
    {.name = "cp1250_czech_cs", .state = 0x441, .multiplier = 2, .max_sort = 0, .levels = 2},
    {.name = "tis620_thai_ci", .state = 0x61, .multiplier = 4, .max_sort = 0xFF},
    {.name = "tis620_bin", .state = 0x11, .max_sort = 0xFF},
    // The largest pair by compare, so that LIKE 'a%' reaches every pair after the 'a'.
    {.name = "big5_chinese_ci",
     .state = 0x61,
     .max_bytes = 2,
     .max_sort = 0xF9FE,
     .backslash_unsafe = 1},
    {.name = "big5_bin", .state = 0x11, .max_bytes = 2, .max_sort = 0xF9FE, .backslash_unsafe = 1},
    {.name = "gb2312_chinese_ci", .state = 0x21, .max_bytes = 2, .max_sort = 0xF7FE},
    {.name = "gb2312_bin", .state = 0x11, .max_bytes = 2, .max_sort = 0xF7FE},
    {.name = "gbk_chinese_ci",
     .state = 0x61,
     .max_bytes = 2,
     .max_sort = 0xA967,
     .backslash_unsafe = 1},
    {.name = "gbk_bin", .state = 0x11, .max_bytes = 2, .max_sort = 0xFEFE, .backslash_unsafe = 1},
    {.name = "gb18030_chinese_ci",
     .state = 0x61,
     .max_bytes = 4,
     .length_bytes = 2,
     .multiplier = 2,
     .upcase = 2,
     .downcase = 2,
     .max_sort = 0xFE39FE39,
     .backslash_unsafe = 1},
    {.name = "gb18030_bin",
     .state = 0x11,
     .max_bytes = 4,
     .length_bytes = 2,
     .upcase = 2,
     .downcase = 2,
     .max_sort = 0xFEFEFEFE,
     .backslash_unsafe = 1},
    {.name = "gb18030_unicode_520_ci",
     .state = 0x2041,
     .max_bytes = 4,
     .length_bytes = 2,
     .multiplier = 8,
     .upcase = 2,
     .downcase = 2,
     // TAB, LF and CR weigh above the ignorable U+0000 of a minimum made of code 0; and 81 5C
     // is a character, as in the other gb18030 records.
     .min_sort = 9,
     .max_sort = 0xE3329A35,
     .backslash_unsafe = 1},
    {.name = "sjis_japanese_ci",
     .state = 0x2061,
     .max_bytes = 2,
     .max_sort = 0xFCFC,
     .backslash_unsafe = 1},
    {.name = "sjis_bin",
     .state = 0x2011,
     .max_bytes = 2,
     .max_sort = 0xFCFC,
     .backslash_unsafe = 1},
    {.name = "cp932_japanese_ci",
     .state = 0x61,
     .max_bytes = 2,
     .max_sort = 0xFCFC,
     .backslash_unsafe = 1},
    {.name = "cp932_bin", .state = 0x11, .max_bytes = 2, .max_sort = 0xFCFC, .backslash_unsafe = 1},
    {.name = "ujis_japanese_ci", .state = 0x21, .max_bytes = 3, .downcase = 2, .max_sort = 0xFEFE},
    {.name = "ujis_bin", .state = 0x11, .max_bytes = 3, .downcase = 2, .max_sort = 0xFEFE},
    {.name = "eucjpms_japanese_ci",
     .state = 0x21,
     .max_bytes = 3,
     .downcase = 2,
     .max_sort = 0xFEFE},
    {.name = "eucjpms_bin", .state = 0x11, .max_bytes = 3, .downcase = 2, .max_sort = 0xFEFE},
    {.name = "euckr_korean_ci", .state = 0x21, .max_bytes = 2, .max_sort = 0xFEFE},
    {.name = "euckr_bin", .state = 0x11, .max_bytes = 2, .max_sort = 0xFEFE},
    {.name = "utf8mb3_general_ci", .state = 0x00E1, .max_bytes = 3, .max_sort = 0xFFFF},
    {.name = "utf8mb3_tolower_ci", .state = 0x80C1, .max_bytes = 3, .max_sort = 0xFFFF},
    {.name = "utf8mb3_general_quarn500_ci", .state = 0x00C1, .max_bytes = 3, .max_sort = 0xFFFF},
    {.name = "utf8mb3_bin", .state = 0x00D1, .max_bytes = 3, .max_sort = 0xFFFF},
    {.name = "utf8mb4_general_ci", .state = 0x40C1, .max_bytes = 4, .max_sort = 0xFFFF},
    {.name = "utf8mb4_bin", .state = 0x40D1, .max_bytes = 4, .max_sort = 0x10FFFF},
    {.name = "utf8mb4_0900_bin", .state = 0x40D1, .max_bytes = 4, .pad_mode = QN_NO_PAD},
    {.name = "utf16_general_ci",
     .state = 0x20E1,
     .min_bytes = 2,
     .max_bytes = 4,
     .max_sort = 0xFFFF},
    {.name = "utf16_bin", .state = 0x20D1, .min_bytes = 2, .max_bytes = 4, .max_sort = 0x10FFFF},
    {.name = "utf16le_general_ci",
     .state = 0x20E1,
     .min_bytes = 2,
     .max_bytes = 4,
     .max_sort = 0xFFFF},
    {.name = "utf16le_bin", .state = 0x20D1, .min_bytes = 2, .max_bytes = 4, .max_sort = 0x10FFFF},
    {.name = "utf32_general_ci",
     .state = 0x60E1,
     .min_bytes = 4,
     .max_bytes = 4,
     .max_sort = 0xFFFF},
    {.name = "utf32_bin", .state = 0x20D1, .min_bytes = 4, .max_bytes = 4, .max_sort = 0x10FFFF},
    {.name = "ucs2_general_ci",
     .state = 0x20E1,
     .min_bytes = 2,
     .max_bytes = 2,
     .max_sort = 0xFFFF},
    {.name = "ucs2_general_quarn500_ci",
     .state = 0x20C1,
     .min_bytes = 2,
     .max_bytes = 2,
     .max_sort = 0xFFFF},
    {.name = "ucs2_bin", .state = 0x2091, .min_bytes = 2, .max_bytes = 2, .max_sort = 0xFFFF},
    {.name = "filename", .state = 0x28E1, .max_bytes = 5, .max_sort = 0xFFFF},
};

TEST(charset_catalogue, TabulatedRecordsCarryTheirFields) {
  // A field that a row leaves out is still checked, against its default in Scalars. max_sort is
  // the exception, since its default is unset.
  for (const Scalars& want : kTabulated) {
    const CHARSET_INFO* cs = by_name(want.name);
    ASSERT_NE(cs, nullptr) << want.name;
    expect_scalars(*cs, want);
  }
}

TEST(charset_catalogue, SingleByteListRecordsFollowTheirFamilyRule) {
  for (const CHARSET_INFO* cs : list_records()) {
    const std::string_view name = cs->name;
    uint32_t state = CS_STATE_BUILT_IN;
    // The primary bit is copied from the record and so cannot fail here;
    // EveryCharsetHasOnePrimaryAndItsBinaryCollations checks it. The other bits follow from the
    // names: latin7_estonian_cs must be built-in and case-sensitive, ascii_bin built-in, binary
    // and ASCII-only. A stray bit fails because the whole state word is compared.
    if (has(*cs, CS_STATE_PRIMARY)) state |= CS_STATE_PRIMARY;
    if (ends_with(name, "_bin")) state |= CS_STATE_BINARY;
    if (ends_with(name, "_cs")) state |= CS_STATE_CASE_SENSITIVE;
    if (cs->charset_name == std::string_view("swe7")) state |= CS_STATE_NOT_ASCII;
    if (cs->charset_name == std::string_view("ascii")) state |= CS_STATE_ASCII_ONLY;
    expect_scalars(*cs, {.name = cs->name, .state = state, .max_sort = 0xFF});
  }
}

TEST(charset_catalogue, UnicodeCollationFamiliesFollowTheirRules) {
  // Fields common to the 24 UCA collations of each charset. max_sort stays unset here and in the
  // 9.0.0 branch, so this test does not check it. gb18030 has no entry, which is why its UCA
  // record is skipped before base.at could throw; its fields are in kTabulated.
  const std::map<std::string, Scalars> base = {
      {"utf8mb3", {.state = 0xC1, .max_bytes = 3}},
      {"utf8mb4", {.state = 0x40C1, .max_bytes = 4}},
      {"ucs2", {.state = 0x20C1, .min_bytes = 2, .max_bytes = 2}},
      {"utf16", {.state = 0x20C1, .min_bytes = 2, .max_bytes = 4}},
      {"utf32", {.state = 0x60C1, .min_bytes = 4, .max_bytes = 4}}};
  size_t family_400_520 = 0, family_900 = 0;
  for (const CHARSET_INFO* cs : all_records()) {
    const std::string_view name = cs->name;
    if (is_uca_900(*cs)) {
      ++family_900;
      // Starts from the accent- and case-insensitive form; the tests on the name below then adjust
      // it.
      Scalars want = {.name = cs->name,
                      .state = 0x40C1,
                      .max_bytes = 4,
                      .multiplier = 0,
                      .min_sort = 9,
                      .pad_mode = QN_NO_PAD};
      if (cs->id == 255) want.state |= CS_STATE_PRIMARY;
      // The order of these tests matters. _as_cs also matches inside _as_cs_ks, so
      // utf8mb4_ja_0900_as_cs_ks first gets the case-sensitive bit and 3 levels, and the _ks test
      // then raises the levels to 4 and sets the multiplier to 24. With _ks tested first, 3 would
      // overwrite 4.
      if (contains(name, "_as_cs")) {
        want.state |= CS_STATE_CASE_SENSITIVE;
        want.levels = 3;
      }
      if (ends_with(name, "_as_ci")) want.levels = 2;
      if (ends_with(name, "_ks")) {
        want.levels = 4;
        want.multiplier = 24;
      }
      // The underscores on both sides keep a language code from matching inside another part of
      // the name. These collations have a minimum of 0x20 instead of 9. The root as_ci collation
      // has it too but carries no language code, so it is matched by its full name below.
      for (const char* language : {"_ja_", "_zh_", "_ru_", "_bg_", "_mn_cyrl_"}) {
        if (contains(name, language)) want.min_sort = 0x20;
      }
      if (name == "utf8mb4_0900_as_ci") want.min_sort = 0x20;
      expect_scalars(*cs, want);
      continue;
    }
    if (!is_uca_400_520(*cs) || cs->charset_name == std::string_view("gb18030")) continue;
    ++family_400_520;
    Scalars want = base.at(cs->charset_name);
    want.name = cs->name;
    want.multiplier = 8;
    want.min_sort = 9;
    if (name == "utf8mb3_turkish_ci" || name == "utf8mb4_turkish_ci") {
      want.upcase = want.downcase = 2;
    }
    expect_scalars(*cs, want);
  }
  // The totals guard against a loop that silently matches too few records. 120 is 5 charsets times
  // 24 suffixes; 62 is the 42 records generated from 255 and 278 plus those from 303 to 323
  // without 309.
  EXPECT_EQ(family_400_520, 120u);
  EXPECT_EQ(family_900, 62u);
}

TEST(charset_catalogue, EveryRecordHasItsCasePages) {
  const std::set<std::string_view> east_asian = {"big5",   "cp932", "eucjpms", "euckr", "gb18030",
                                                 "gb2312", "gbk",   "sjis",    "ujis"};
  const std::set<const QN_CASE_PAGES*> unicode_pages = {
      &qn_case_pages_default, &qn_case_pages_quarn500, &qn_case_pages_turkish, &qn_case_pages_520,
      &qn_case_pages_900};
  // Exceptions by id, which follow the same arithmetic as kUcaBases. Turkish is base + 9, as in
  // 101 + 9 = 110, and unicode_520 is base + 22, as in 101 + 22 = 123. The ids 159 and 223 are the
  // two general_quarn500 records and 250 is gb18030_unicode_520_ci.
  const std::map<uint32_t, const QN_CASE_PAGES*> named = {
      {159, &qn_case_pages_quarn500}, {223, &qn_case_pages_quarn500}, {110, &qn_case_pages_turkish},
      {137, &qn_case_pages_turkish},  {169, &qn_case_pages_turkish},  {201, &qn_case_pages_turkish},
      {233, &qn_case_pages_turkish},  {123, &qn_case_pages_520},      {150, &qn_case_pages_520},
      {182, &qn_case_pages_520},      {214, &qn_case_pages_520},      {246, &qn_case_pages_520},
      {250, &qn_case_pages_520}};
  size_t with_900 = 0, east_asian_own = 0;
  for (const CHARSET_INFO* cs : all_records()) {
    SCOPED_TRACE(cs->name);
    ASSERT_NE(cs->unicode_case_info, nullptr);
    // The branches run from the most specific to the default, and their order matters for id 250:
    // it belongs to an East Asian charset but must use the 5.2.0 pages, so the lookup by id has to
    // come before the one by charset. That leaves two records for each of the nine East Asian
    // charsets, the 18 counted at the end.
    if (is_uca_900(*cs) || cs->id == 309) {
      ++with_900;
      EXPECT_EQ(cs->unicode_case_info, &qn_case_pages_900);
    } else if (const auto it = named.find(cs->id); it != named.end()) {
      EXPECT_EQ(cs->unicode_case_info, it->second);
    } else if (east_asian.contains(cs->charset_name)) {
      ++east_asian_own;
      // Asks only that the pages are none of the five Unicode sets; it does not check which pages
      // each East Asian charset has.
      EXPECT_FALSE(unicode_pages.contains(cs->unicode_case_info));
    } else {
      EXPECT_EQ(cs->unicode_case_info, &qn_case_pages_default);
    }
  }
  EXPECT_EQ(with_900, 63u);
  EXPECT_EQ(east_asian_own, 18u);
}

TEST(charset_catalogue, RulesTextIsNullOnlyForUntailoredRecords) {
  // The records of one language share their text: the five charsets of a 4.0.0 family, the
  // ai_ci and as_cs records of a 9.0.0 language.
  std::map<std::string, const char*> text_of_language;
  // Remembers the first pointer seen for a key and requires the same pointer from each later
  // record with that key. EXPECT_EQ on two char pointers compares addresses, so an equal text
  // stored a second time fails. A key with a single record, such as zh, just sets its entry and
  // passes.
  const auto shares = [&text_of_language](const std::string& language, const CHARSET_INFO& cs) {
    const auto [entry, first] = text_of_language.emplace(language, cs.rules_text);
    if (!first) {
      EXPECT_EQ(entry->second, cs.rules_text) << "not the text of " << language;
    }
  };
  for (const CHARSET_INFO* cs : all_records()) {
    const std::string_view name = cs->name;
    SCOPED_TRACE(cs->name);
    if (ends_with(name, "_unicode_520_ci")) {
      EXPECT_STREQ(cs->rules_text, "");
    } else if (is_uca_900(*cs)) {
      const bool root = cs->id == 255 || cs->id == 278 || cs->id == 305;
      // Takes what lies between the eight characters of utf8mb4_ and _0900:
      // utf8mb4_de_pb_0900_ai_ci gives de_pb. In a root name such as utf8mb4_0900_ai_ci the marker
      // is found at position 7, so 7 - 8 wraps to npos and the rest of the name is taken; the root
      // branch does not use that value.
      const std::string language(name.substr(8, name.find("_0900") - 8));
      if (root) {
        EXPECT_EQ(cs->rules_text, nullptr);
      } else if (language == "ru" || language == "bg" || language == "mn_cyrl") {
        EXPECT_STREQ(cs->rules_text, "");  // the parameters alone reorder the scripts
      } else {
        ASSERT_NE(cs->rules_text, nullptr);
        EXPECT_STRNE(cs->rules_text, "");
        shares(language, *cs);
      }
    } else if (is_uca_400_520(*cs) && !ends_with(name, "_unicode_ci")) {
      ASSERT_NE(cs->rules_text, nullptr);
      EXPECT_STRNE(cs->rules_text, "");
      // The key is the name without its charset, so ucs2_icelandic_ci and utf8mb4_icelandic_ci
      // both give icelandic_ci. The _ci at the end keeps these keys apart from 9.0.0 keys such as
      // is, so the two families are not required to share a text.
      shares(std::string(name.substr(name.find('_') + 1)), *cs);
    } else {
      EXPECT_EQ(cs->rules_text, nullptr);
    }
  }
}

TEST(charset_catalogue, DescriptionsAreThoseOfTheCharsets) {
  std::map<std::string, const char*> description;
  for (const Charset_row& row : kCharsets) description[row.charset] = row.description;
  for (const CHARSET_INFO* cs : all_records()) {
    const std::string_view name = cs->name;
    SCOPED_TRACE(cs->name);
    const std::string charset = cs->charset_name;
    // Starts from the charset's description, which the exceptions below may then replace, in most
    // cases by null.
    const char* want = description.at(charset);
    if (name == "utf8mb3_unicode_ci") want = "UCS-2 Unicode";
    if ((charset == "utf16" || charset == "utf32") && is_uca_400_520(*cs)) {
      want = nullptr;  // their UCA collations
    }
    // utf8mb4_0900_bin contains _0900_ as well, so it must have no description either. Among the
    // records named this way only id 255, the primary of utf8mb4, has one.
    if (contains(name, "_0900_") && cs->id != 255) want = nullptr;
    if (want == nullptr) {
      EXPECT_EQ(cs->description, nullptr);
    } else {
      EXPECT_STREQ(cs->description, want);
    }
  }
}

TEST(charset_catalogue, AsciiBasedMultibyteRecordsCarryTheAsciiByteTables) {
  // The maps are compared by address: a record has to point at the shared arrays themselves, and a
  // private copy with the same bytes would fail.
  for (const CHARSET_INFO* cs : all_records()) {
    const std::string charset = cs->charset_name;
    SCOPED_TRACE(cs->name);
    const bool utf8 = charset == "utf8mb3" || charset == "utf8mb4" || charset == "filename";
    const bool cjk = charset == "big5" || charset == "cp932" || charset == "eucjpms" ||
                     charset == "euckr" || charset == "gb18030" || charset == "gb2312" ||
                     charset == "gbk" || charset == "sjis" || charset == "ujis";
    // Takes in the three ucs2 records outside the UCA family. The UCA records of ucs2 are skipped,
    // as are utf16, utf16le, utf32 and the single-byte charsets other than binary.
    const bool ucs2_own = charset == "ucs2" && !is_uca_400_520(*cs);
    if (charset == "binary") {
      EXPECT_EQ(cs->ctype_map, qn_ctype_ascii_classes);
      EXPECT_EQ(cs->lower_map, qn_byte_identity);
      EXPECT_EQ(cs->upper_map, qn_byte_identity);
      EXPECT_EQ(cs->collation_map, nullptr);
      continue;
    }
    if (!utf8 && !cjk && !ucs2_own) continue;
    EXPECT_EQ(cs->ctype_map, utf8 ? qn_ctype_utf8 : qn_ctype_ascii_classes);
    EXPECT_EQ(cs->lower_map, qn_to_lower_ascii);
    EXPECT_EQ(cs->upper_map, qn_to_upper_ascii);
    // The general Unicode collations and filename weigh single bytes through the upper map.
    const bool general = cs->collation_ops == &qn_collation_ops_utf8mb3_general ||
                         cs->collation_ops == &qn_collation_ops_utf8mb4_general ||
                         cs->collation_ops == &qn_collation_ops_ucs2_general ||
                         cs->collation_ops == &qn_collation_ops_filename;
    if (general) {
      EXPECT_EQ(cs->collation_map, qn_to_upper_ascii);
    }
    // Covers the binary and UCA collations. A record in neither this group nor the general one,
    // such as big5_chinese_ci, has its other maps checked but not its collation_map.
    if (has(*cs, CS_STATE_BINARY) || is_uca_400_520(*cs) || is_uca_900(*cs)) {
      EXPECT_EQ(cs->collation_map, nullptr);
    }
  }
}

// The slots that each placeholder must leave NULL, as the real table does.
TEST(charset_catalogue, PlaceholdersKeepTheShapeOfTheirTables) {
  // Zeroed objects for the init and uninit calls below, so that no library record is passed to
  // them.
  CHARSET_INFO scratch{};
  QN_CHARSET_ERRMSG errmsg{};
  // Charset init exists only in the table-driven 8-bit and ascii tables.
  for (const auto& table : quarn::charset::operation_tables()) {
    // Only tables flagged as placeholders are looked at here.
    // EveryTableIsBuiltWithTheSlotsTheCatalogueGivesIt compares the slots of all tables with the
    // catalogue.
    if (!table.placeholder) continue;
    SCOPED_TRACE(table.name);
    if (table.charset_ops != nullptr) {
      const bool has_init =
          table.charset_ops == &qn_charset_ops_8bit || table.charset_ops == &qn_charset_ops_ascii;
      // An ASSERT, so that the test ends before it could call a null init. Where init exists, a
      // placeholder's must return true and not abort.
      ASSERT_EQ(table.charset_ops->init != nullptr, has_init);
      if (has_init) {
        EXPECT_TRUE(table.charset_ops->init(&scratch, nullptr, &errmsg));
      }
      EXPECT_NE(table.charset_ops->mbcharlen, nullptr);
    } else {
      const QN_COLLATION_OPS* ops = table.collation_ops;
      // The six UCA tables need both init and uninit, while the two 8-bit tables need init alone.
      // This flag therefore decides three things below: init, uninit and whether uninit is called.
      const bool uca = ops == &qn_collation_ops_uca900 || ops == &qn_collation_ops_uca_utf8 ||
                       ops == &qn_collation_ops_uca_ucs2 || ops == &qn_collation_ops_uca_utf16 ||
                       ops == &qn_collation_ops_uca_utf32 ||
                       ops == &qn_collation_ops_gb18030_unicode_520_ci;
      const bool has_init =
          uca || ops == &qn_collation_ops_8bit_simple || ops == &qn_collation_ops_8bit_bin;
      ASSERT_EQ(ops->init != nullptr, has_init);
      ASSERT_EQ(ops->uninit != nullptr, uca);
      if (has_init) {
        EXPECT_TRUE(ops->init(&scratch, nullptr, &errmsg));
      }
      if (uca) ops->uninit(&scratch, nullptr);
      const bool no_nocase =
          ops == &qn_collation_ops_uca_ucs2 || ops == &qn_collation_ops_uca_utf16 ||
          ops == &qn_collation_ops_uca_utf32 || ops == &qn_collation_ops_gb18030_unicode_520_ci;
      EXPECT_EQ(ops->compare_nocase_cstr == nullptr, no_nocase);
    }
  }
}

// Placeholder tables of the test's own, for the abort of a slot that is not built.
constexpr char kUnbuiltCharset[] = "test_unbuilt_charset";
// Both names are arrays with static storage because they are passed as template arguments, where a
// string literal is not allowed.
constexpr char kUnbuiltCollation[] = "test_unbuilt_collation";

TEST(charset_catalogue, PlaceholderSlotAbortsWithTableAndSlotName) {
  // In this style gtest starts the test program afresh for each death statement and runs the test
  // again up to that statement. The code before each EXPECT_DEATH must therefore be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace placeholder = quarn::charset::placeholder;
  // The arguments choose which optional slots are filled. The checks at the end of the test show
  // the outcome for the collation table: init is present and compare_nocase_cstr is null.
  const QN_CHARSET_OPS charset_ops =
      placeholder::charset_ops<kUnbuiltCharset>(false, nullptr, qn_charset_ops_8bit.mbcharlen);
  const QN_COLLATION_OPS collation_ops =
      placeholder::collation_ops<kUnbuiltCollation>(true, true, false);
  // A copy of the record, so that swapping its tables leaves the library's own untouched. It
  // points at the two tables local to this test and must not outlive them.
  CHARSET_INFO cs = qn_charset_latin1;
  cs.charset_ops = &charset_ops;
  cs.collation_ops = &collation_ops;
  const uint8_t text[] = {'a'};
  uint64_t code = 0;
  // The call runs in the child process, so the abort does not end this test. The pattern is
  // matched against the child's error output, with the dot escaped so that only a real dot between
  // table name and slot name is accepted.
  EXPECT_DEATH(cs.charset_ops->decode_char(&cs, &code, text, text + 1),
               "test_unbuilt_charset\\.decode_char");
  EXPECT_DEATH(cs.collation_ops->compare(&cs, text, 1, text, 1, false),
               "test_unbuilt_collation\\.compare");
  QN_CHARSET_ERRMSG errmsg{};
  // Unlike the two slots above, a placeholder's init returns, so it can be called directly in the
  // test process.
  EXPECT_TRUE(cs.collation_ops->init(&cs, nullptr, &errmsg));
  EXPECT_EQ(cs.collation_ops->compare_nocase_cstr, nullptr);
}

// The OPTIONAL and IS_MB_CHAR columns of the catalogue's table lines, by table name.
struct Table_columns {
  std::set<std::string> optional;
  bool is_mb_char;
};

// Reads lines of columns separated by white space: kind, table name, comma-separated optional
// slots and, for charset-ops alone, a further column. If the file cannot be opened, the loop does
// not run and the map stays empty, which the size assertion in the calling test reports.
std::map<std::string, Table_columns> catalogue_table_columns() {
  std::map<std::string, Table_columns> out;
  std::ifstream catalogue(CHARSET_TESTS_DIR "/../data/catalogue.txt");
  for (std::string line; std::getline(catalogue, line);) {
    std::istringstream words(line);
    std::string kind, name, optional, is_mb_char;
    words >> kind >> name >> optional;
    if (kind == "charset-ops") words >> is_mb_char;
    // Skips other kinds of line, and blank ones, where kind stays empty, before out[name] could
    // create an entry for them. Both kinds of table go into one map, so their names must differ
    // across kinds as well for the caller to find 57 entries.
    if (kind != "charset-ops" && kind != "collation-ops") continue;
    Table_columns& columns = out[name];
    std::istringstream slots(optional);
    // "init,uninit" gives two entries and a lone "-" gives none. The list was read as a single
    // word, so it must not contain spaces.
    for (std::string slot; std::getline(slots, slot, ',');) {
      if (slot != "-") columns.optional.insert(slot);
    }
    columns.is_mb_char = kind == "charset-ops" && is_mb_char != "-";
  }
  return out;
}

// The slots of an operation table, in slot order.
template <typename Ops>
std::vector<void (*)()> slots_of(const Ops& ops) {
  // Views the table as a plain row of function pointers, which holds only while Ops consists of
  // nothing else; a member of another kind would shift the slots after it. The pointers are copied
  // under a common type that may not match their real one, so they are fit for null tests but must
  // not be called.
  std::vector<void (*)()> out(sizeof(Ops) / sizeof(void (*)()));
  std::memcpy(out.data(), &ops, sizeof(Ops));
  return out;
}

TEST(charset_catalogue, EveryTableIsBuiltWithTheSlotsTheCatalogueGivesIt) {
  namespace placeholder = quarn::charset::placeholder;
  const std::map<std::string, Table_columns> columns = catalogue_table_columns();
  // 22 charset tables and 35 collation tables. An ASSERT, because columns.at below throws for a
  // table without a catalogue line.
  ASSERT_EQ(columns.size(), 22u + 35u);
  std::set<const void*> built;
  for (const auto& table : quarn::charset::operation_tables()) {
    SCOPED_TRACE(table.name);
    EXPECT_FALSE(table.placeholder);
    const Table_columns& column = columns.at(table.name);
    const bool charset = table.charset_ops != nullptr;
    const std::vector<void (*)()> slots =
        charset ? slots_of(*table.charset_ops) : slots_of(*table.collation_ops);
    for (size_t i = 0; i < slots.size(); ++i) {
      // The index links a pointer to its name, so the two name arrays have to follow the member
      // order of the structs.
      const std::string slot = charset ? placeholder::kCharsetSlots[i]
                                       : placeholder::kCollationSlots[i];
      // A slot must be filled unless it is one that the catalogue may leave out: init in both
      // kinds of table, uninit and compare_nocase_cstr in collation tables, is_mb_char in charset
      // tables. The check works both ways, so a filled slot that the catalogue does not give fails
      // just like an empty one that it does.
      bool present = true;
      if (slot == "init" || (!charset && (slot == "uninit" || slot == "compare_nocase_cstr"))) {
        present = column.optional.contains(slot);
      } else if (charset && slot == "is_mb_char") {
        present = column.is_mb_char;
      }
      EXPECT_EQ(slots[i] != nullptr, present) << slot;
    }
    if (!table.placeholder) {
      // The two pointers have unrelated types; casting one to const void* gives the conditional
      // expression a common type and lets a single set hold both.
      built.insert(charset ? static_cast<const void*>(table.charset_ops) : table.collation_ops);
    }
  }
  // Placeholders were left out of the set, so a record fails here if it uses one, and also if it
  // uses a table that is not registered.
  for (const CHARSET_INFO* cs : all_records()) {
    EXPECT_TRUE(built.contains(cs->charset_ops)) << cs->name;
    EXPECT_TRUE(built.contains(cs->collation_ops)) << cs->name;
  }
}

// Placeholders are printed and do not make this test fail. What it requires is 57 different
// registered tables, with both tables of each record among them.
TEST(charset_catalogue, PrintsTheTablesThatAreStillPlaceholders) {
  std::set<const void*> listed;
  std::string placeholders;
  for (const auto& table : quarn::charset::operation_tables()) {
    // Both sides are bools, so being unequal means that exactly one of the two pointers is set.
    // The insertion below relies on this when it picks the one that is not null.
    EXPECT_NE(table.charset_ops == nullptr, table.collation_ops == nullptr) << table.name;
    listed.insert(table.charset_ops != nullptr ? static_cast<const void*>(table.charset_ops)
                                               : table.collation_ops);
    if (table.placeholder) placeholders += std::string("  ") + table.name + "\n";
  }
  // The set drops repeats, so a table registered twice in place of another would leave fewer than
  // 57.
  EXPECT_EQ(listed.size(), 22u + 35u);
  for (const CHARSET_INFO* cs : all_records()) {
    EXPECT_TRUE(listed.count(cs->charset_ops) && listed.count(cs->collation_ops)) << cs->name;
  }
  std::cout << "Operation tables that are still placeholders:\n"
            << (placeholders.empty() ? "  (none)\n" : placeholders);
}

}  // namespace
