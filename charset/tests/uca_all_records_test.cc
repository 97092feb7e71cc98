// The rule texts of the built-in language collations: every record initialises, the texts
// tailor only what CLDR's tailoring of the language (or the texts file) names, and the
// languages order as their speakers expect, here and in Perl's Unicode::Collate::Locale.
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/builtin_collations.h"
#include "catalogue/charset_ops_tables.h"
#include "tests/collation_pair_check.h"
#include "tests/perl_collation_oracle.h"
#include "tests/uca_test_calls.h"
#include "tests/uca_test_record.h"
#include "uca/coll_rules.h"
#include "uca/unicode_decompositions.h"

namespace {

using charset_test::builtin_record;
using charset_test::compare;
using charset_test::Text_pair;
using charset_test::Uca_record;
using charset_test::utf8;

// Checks the built-in UCA collations in bulk, walking the collation table and filtering it by ops
// and by rule text. The parsed rules serve twice: their characters are held against the CLDR files
// and hand-written texts they come from, and they supply the alphabet for random text pairs. A
// table of expected orderings is put to each named record and, where a locale is given, to Perl as
// well, so the tests need perl and the reference data directory. The record totals are exact
// figures and have to be adjusted when a record is added or removed.
std::string u(std::vector<uint32_t> codes) { return utf8(codes); }

// A record is recognised by the address of its ops table, not by its name. A further UCA ops table
// has to be listed here, or its records drop out of the tests that walk the table.
bool is_uca(const CHARSET_INFO& cs) {
  const QN_COLLATION_OPS* ops = cs.collation_ops;
  return ops == &qn_collation_ops_uca_utf8 || ops == &qn_collation_ops_uca_ucs2 ||
         ops == &qn_collation_ops_uca_utf16 || ops == &qn_collation_ops_uca_utf32 ||
         ops == &qn_collation_ops_uca900;
}

std::vector<const CHARSET_INFO*> uca_records() {
  std::vector<const CHARSET_INFO*> out;
  // The table ends with a null pointer.
  for (CHARSET_INFO** cs = qn_builtin_collation_table; *cs != nullptr; ++cs) {
    if (is_uca(**cs)) out.push_back(*cs);
  }
  return out;
}

// Records with a rule text of their own (not the empty one).
std::vector<const CHARSET_INFO*> language_records() {
  std::vector<const CHARSET_INFO*> out;
  for (const CHARSET_INFO* cs : uca_records()) {
    // The null test has to come first, since the text's first character is read right after it.
    if (cs->rules_text != nullptr && cs->rules_text[0] != '\0') out.push_back(cs);
  }
  return out;
}

bool is_900(const CHARSET_INFO& cs) { return cs.collation_ops == &qn_collation_ops_uca900; }

std::vector<QN_TAILORING_RULE> parse(const CHARSET_INFO& cs) {
  QN_CHARSET_ERRMSG errmsg{};
  QN_TAILORING_RULES rules{};
  // Records other than the 9.0.0 ones are parsed against the 4.0.0 data.
  rules.uca = is_900(cs) ? &qn_uca_900_data : &qn_uca_400_data;
  rules.errmsg = &errmsg;
  rules.collation_name = cs.name;
  const bool ok = qn_coll_rules_parse(cs.rules_text, std::char_traits<char>::length(cs.rules_text),
                                      &rules);
  // A failed parse is recorded but does not stop the function; the caller then works with the
  // rules that were read.
  EXPECT_TRUE(ok) << cs.name << ": " << errmsg.argument;
  // The rules are copied out before the parser's list is freed on the next line.
  std::vector<QN_TAILORING_RULE> out(rules.rules, rules.rules + rules.count);
  qn_tailoring_rules_free(&rules);
  return out;
}

std::vector<uint32_t> codes_of(const uint64_t* list) {
  std::vector<uint32_t> out;
  // A list that fills all QN_TAILORING_LENGTH places has no closing zero, so the length bound is
  // needed too.
  for (unsigned i = 0; i < QN_TAILORING_LENGTH && list[i] != 0; ++i) {
    out.push_back(static_cast<uint32_t>(list[i]));
  }
  return out;
}

// The language whose CLDR file a record's text comes from, "-" for the texts written by hand.
std::string source_locale(const std::string& name) {
  // Keyed by the family part of the older names, such as german2 in utf8mb4_german2_ci.
  static const std::map<std::string, std::string> families = {
      {"icelandic", "is"},  {"latvian", "lv"},   {"romanian", "ro"},   {"slovenian", "sl"},
      {"polish", "pl"},     {"estonian", "et"},  {"spanish", "es"},    {"swedish", "sv"},
      {"turkish", "tr"},    {"czech", "cs"},     {"danish", "da"},     {"lithuanian", "lt"},
      {"slovak", "sk"},     {"spanish2", "es"},  {"roman", "-"},       {"persian", "fa"},
      {"esperanto", "eo"},  {"hungarian", "hu"}, {"sinhala", "si"},    {"german2", "de"},
      {"croatian", "hr"},   {"vietnamese", "vi"}};
  // Just the 9.0.0 names whose language part differs from the CLDR file name; others, such as cs,
  // stand for themselves.
  static const std::map<std::string, std::string> languages = {
      {"de_pb", "de"}, {"es_trad", "es"}, {"la", "-"}, {"sr_latn", "sr_Latn"}};
  std::smatch m;
  // The class includes the underscore, so a two-part name is caught whole:
  // utf8mb4_es_trad_0900_as_cs gives es_trad, which the map turns into es.
  if (std::regex_match(name, m, std::regex("utf8mb4_([a-z_]+?)_0900_.*"))) {
    const auto found = languages.find(m[1]);
    return found != languages.end() ? found->second : m[1].str();
  }
  if (std::regex_match(name, m, std::regex("[a-z0-9]+_([a-z0-9]+)_ci"))) {
    const auto found = families.find(m[1]);
    if (found != families.end()) return found->second;
  }
  // A new family has to be added to the map above. Until then its records fail here and are
  // checked against the hand-written rules alone.
  ADD_FAILURE() << "no source language for " << name;
  return "-";
}

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they are for the UTF-8 decoding. A file that cannot be opened
  // records a failure and yields an empty text.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Decodes UTF-8 without validating it: the lead byte alone sets the length, and a sequence cut off
// by the end of the text gives the bits read so far.
std::vector<uint32_t> code_points(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For E3 82 9D the code grows from 3 to 0xC2 to 0x309D.
    uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

// Every code point that a text names, UTF-8 and \uXXXX or \UXXXXXXXX escapes.
void add_code_points(const std::string& text, std::set<uint32_t>& out) {
  const std::regex escape("\\\\u([0-9A-Fa-f]{4})|\\\\U([0-9A-Fa-f]{8})");
  size_t plain = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), escape), end; it != end; ++it) {
    // The stretch between the previous escape and this one is decoded as plain UTF-8. Otherwise
    // the backslash, the u and the hex digits would be taken for characters named by the text.
    for (uint32_t code : code_points(text.substr(plain, it->position() - plain))) out.insert(code);
    // Group 1 holds the four-digit form and group 2 the eight-digit one; exactly one of them has
    // matched.
    out.insert(static_cast<uint32_t>(std::stoul((*it)[(*it)[1].matched ? 1 : 2], nullptr, 16)));
    plain = it->position() + it->length();
  }
  // What follows the last escape, or the whole text if it has none.
  for (uint32_t code : code_points(text.substr(plain))) out.insert(code);
}

// Adds the characters whose canonical decomposition is made of code points of the set (the
// texts compose what CLDR writes decomposed).
void add_compositions(std::set<uint32_t>& out) {
  // One pass, with the set growing as it goes, so an entry can build on one added earlier. Given
  // e, U+0302 and U+0301, U+00EA is added, and then U+1EBF (U+00EA U+0301) if it stands later in
  // the table.
  for (size_t i = 0; i < qn_unicode_decompositions_count; ++i) {
    const QN_UNICODE_DECOMPOSITION& entry = qn_unicode_decompositions[i];
    if (entry.type != QN_DECOMPOSITION_CANONICAL) continue;
    bool listed = true;
    for (unsigned k = 0; k < QN_DECOMPOSITION_LENGTH && entry.decomposition[k] != 0; ++k) {
      listed = listed && out.contains(static_cast<uint32_t>(entry.decomposition[k]));
    }
    if (listed) out.insert(static_cast<uint32_t>(entry.code));
  }
}

// The code points of a language's CLDR file and of the files it imports, and those of the
// texts file's hand-written rules.
std::set<uint32_t> listed_code_points(const std::string& locale) {
  std::set<uint32_t> out;
  std::ifstream texts(CHARSET_TESTS_DIR "/../data/tailoring_texts.txt");
  for (std::string line; std::getline(texts, line);) {
    // The prefix is seven characters long, hence the substr. These lines are added for every
    // locale, since they are not sorted by language here.
    if (line.find("  hand ") == 0) add_code_points(line.substr(7), out);
  }
  // A work list: each file read can add the files it imports.
  std::vector<std::string> pending = {locale};
  std::set<std::string> read;
  while (!pending.empty()) {
    const std::string next = pending.back();
    pending.pop_back();
    // The set of names read ends the loop when files import each other or one is imported twice.
    // The name - stands for no file, and the root, und, is not opened.
    if (next == "-" || next == "und" || !read.insert(next).second) continue;
    const std::string text = read_file(QUARN_REFERENCE_DATA_DIR "/cldr/coll/" + next + ".txt");
    // The whole file is scanned, with its keywords and comments, so the set is wider than what the
    // rules tailor. The test can show a character foreign to the source, not a wrong rule for a
    // listed one.
    add_code_points(text, out);
    // Takes the language and an optional script and leaves the rest of the tag: de-u-co-phonebk
    // gives de, and sr-Latn gives sr-Latn, whose hyphen becomes the underscore of the file name.
    const std::regex import("\\[import ([a-zA-Z]+(?:-[A-Z][a-z]+)?)");
    for (std::sregex_iterator it(text.begin(), text.end(), import), end; it != end; ++it) {
      std::string name = (*it)[1];
      std::replace(name.begin(), name.end(), '-', '_');
      pending.push_back(name);
    }
  }
  // Comes last, because a composition may need code points from different files.
  add_compositions(out);
  return out;
}

TEST(uca_all_records, EveryRecordInitialises) {
  size_t records = 0;
  for (const CHARSET_INFO* cs : uca_records()) {
    const Uca_record record(cs->name);
    // EXPECT and not ASSERT, so one broken record does not hide the state of those after it.
    EXPECT_TRUE(record.initialised()) << cs->name << ": " << record.errmsg.argument;
    ++records;
  }
  // 110 4.0.0 tailorings and 5 _unicode_ci records, 5 5.2.0 records and 62 9.0.0 records.
  EXPECT_EQ(records, 182u);
}

TEST(uca_all_records, TextsTailorOnlyWhatTheirSourcesList) {
  std::map<std::string, std::set<uint32_t>> listed;
  for (const CHARSET_INFO* cs : language_records()) {
    const std::string locale = source_locale(cs->name);
    // Many records share a source, such as one language in five charsets, so each locale's files
    // are read once.
    if (!listed.contains(locale)) listed[locale] = listed_code_points(locale);
    const std::set<uint32_t>& allowed = listed[locale];
    const std::vector<QN_TAILORING_RULE> rules = parse(*cs);
    // An empty list would let the loop below pass without checking anything.
    EXPECT_FALSE(rules.empty()) << cs->name;
    for (const QN_TAILORING_RULE& rule : rules) {
      // The tailored characters are checked; the reset positions in base are not.
      for (uint32_t code : codes_of(rule.chars)) {
        EXPECT_TRUE(allowed.contains(code)) << cs->name << " tailors U+" << std::hex << code;
      }
    }
  }
}

TEST(uca_all_records, JapaneseQuotedResetsReadBack) {
  const std::vector<QN_TAILORING_RULE> rules = parse(builtin_record("utf8mb4_ja_0900_as_cs"));
  // The reset of each full-width form is its ASCII character.
  const std::map<uint32_t, uint32_t> wanted = {
      {0x3000, 0x20}, {0xFF06, '&'}, {0xFF07, 0x27}, {0xFF08, '('}, {0xFF3C, '\\'}};
  std::map<uint32_t, uint32_t> found;
  for (const QN_TAILORING_RULE& rule : rules) {
    // Takes rules of one character reset to one character, so contractions and expansions cannot
    // stand in for the wanted pairs. The wanted bases are a blank and characters with a meaning of
    // their own in rule syntax, which a text has to quote or escape.
    if (wanted.contains(rule.chars[0]) && rule.chars[1] == 0 && rule.base[1] == 0) {
      found[rule.chars[0]] = rule.base[0];
    }
  }
  EXPECT_EQ(found, wanted);
}

// One expected comparison. The texts are UTF-8 whatever the record's charset and are recoded
// before use; sign is the result of comparing a with b, 0 for equal.
struct Ordering {
  std::string record;
  std::string a;
  std::string b;
  int sign;
  const char* perl_locale;  // nullptr where Unicode::Collate::Locale has no such tailoring
};

const std::string kAUmlaut = u({0xE4});
const std::string kOUmlaut = u({0xF6});

std::vector<Ordering> orderings() {
  const std::string c_caron = u({0x10D});
  const std::string n_tilde = u({0xF1});
  const std::string a_breve = u({0x103});
  const std::string a_ring = u({0xE5});
  const std::string ae = u({0xE6});
  const std::string o_slash = u({0xF8});
  std::vector<Ordering> out;
  // Adds one case for each of the five older charsets and, if a language is given, two for its
  // 9.0.0 records. An accent- and case-insensitive record and a sensitive one must agree, so the
  // pairs passed here have to differ in their primaries.
  const auto both = [&out](const std::string& family, const std::string& language,
                           const std::string& a, const std::string& b, int sign,
                           const char* perl) {
    for (const char* charset : {"utf8mb4", "utf8mb3", "ucs2", "utf16", "utf32"}) {
      out.push_back({std::string(charset) + "_" + family + "_ci", a, b, sign, perl});
    }
    if (!language.empty()) {
      out.push_back({"utf8mb4_" + language + "_0900_ai_ci", a, b, sign, perl});
      out.push_back({"utf8mb4_" + language + "_0900_as_cs", a, b, sign, perl});
    }
  };
  both("czech", "cs", "h", "ch", -1, "cs");
  // With the line above this puts ch between h and i, as a letter of its own.
  both("czech", "cs", "ch", "i", -1, "cs");
  both("slovak", "sk", "hz", "ch", -1, "sk");
  both("slovak", "sk", "az", kAUmlaut, -1, "sk");
  both("spanish2", "es_trad", "cz", "ch", -1, "es__traditional");
  both("spanish2", "es_trad", "lz", "ll", -1, "es__traditional");
  both("spanish", "es", "nz", n_tilde, -1, "es");
  both("swedish", "sv", "z", kOUmlaut, -1, "sv");
  both("swedish", "sv", a_ring, kAUmlaut, -1, "sv");
  both("danish", "da", "z", ae, -1, "da");
  both("danish", "da", o_slash, a_ring, -1, "da");
  both("icelandic", "is", "az", u({0xE1}), -1, "is");
  both("latvian", "lv", "cz", c_caron, -1, "lv");
  both("romanian", "ro", "az", a_breve, -1, "ro");
  both("slovenian", "sl", "cz", c_caron, -1, "sl");
  both("polish", "pl", "lz", u({0x142}), -1, "pl");
  both("estonian", "et", "z", "t", -1, "et");
  both("turkish", "tr", u({0x131}), "i", -1, "tr");
  both("turkish", "tr", "cz", u({0xE7}), -1, "tr");
  both("lithuanian", "lt", "yz", "ja", -1, "lt");
  both("esperanto", "eo", "cz", u({0x109}), -1, "eo");
  both("hungarian", "hu", "cz", "cs", -1, "hu");
  both("hungarian", "hu", "dzz", "dzs", -1, "hu");
  both("croatian", "hr", "dz", u({'d', 0x17E}), -1, "hr");
  both("croatian", "hr", "cz", u({0x107}), -1, "hr");
  both("vietnamese", "vi", "az", a_breve, -1, "vi");
  both("vietnamese", "vi", "dz", u({0x111}), -1, "vi");
  // The empty language leaves out the 9.0.0 cases, so just the five older records are asked.
  both("persian", "", u({0x622}), u({0x627}), -1, "fa");
  both("sinhala", "", u({0xD96}), u({0xD82}), -1, "si");
  for (const char* language : {"nb", "nn"}) {
    // The family is danish again, so its older records are repeated, this time checked with Perl
    // under the Norwegian locale.
    both("danish", language, "z", ae, -1, language);
    both("danish", language, o_slash, a_ring, -1, language);
  }
  for (const char* language : {"sr_latn", "bs"}) {
    // Two languages share the croatian family, and the first letter picks the Perl locale: bs, or
    // sr_Latn for sr_latn.
    both("croatian", language, "cz", c_caron, -1, language[0] == 'b' ? "bs" : "sr_Latn");
  }
  both("spanish", "gl", "nz", n_tilde, -1, nullptr);
  // German phone-book order: "ä" is "ae" but for its accent.
  for (const char* name : {"utf8mb4_german2_ci", "utf16_german2_ci", "utf8mb4_de_pb_0900_ai_ci"}) {
    out.push_back({name, kAUmlaut, "ae", 0, "de__phonebook"});
    out.push_back({name, kOUmlaut, "oe", 0, "de__phonebook"});
  }
  // Classical Latin: i and j, u and v are one letter each.
  for (const char* name : {"utf8mb4_roman_ci", "ucs2_roman_ci", "utf8mb4_la_0900_ai_ci"}) {
    out.push_back({name, "iustus", "justus", 0, nullptr});
    out.push_back({name, "uva", "vva", 0, nullptr});
    // Since i and j are equal here, the second letters decide, and b is after a.
    out.push_back({name, "jb", "ia", 1, nullptr});
  }
  // The sensitive record still tells i from j, at a level below the primary one.
  out.push_back({"utf8mb4_la_0900_as_cs", "iustus", "justus", -1, nullptr});
  // Upper case first.
  out.push_back({"utf8mb4_da_0900_as_cs", "A", "a", -1, "da"});
  out.push_back({"utf8mb4_da_0900_as_cs", "Aa", "aa", -1, "da"});
  // Japanese: the iteration marks differ only at the fourth level.
  out.push_back({"utf8mb4_ja_0900_as_cs", u({0x309D}), u({0x30FD}), 0, nullptr});
  out.push_back({"utf8mb4_ja_0900_as_cs_ks", u({0x309D}), u({0x30FD}), -1, nullptr});
  // Cyrillic before Latin.
  for (const char* name : {"utf8mb4_ru_0900_ai_ci", "utf8mb4_bg_0900_as_cs", "utf8mb4_mn_cyrl_0900_ai_ci"}) {
    out.push_back({name, u({0x44F}), "a", -1, nullptr});
  }
  // Pinyin tones: the first tone before the plain vowel.
  out.push_back({"utf8mb4_zh_0900_as_cs", u({0x101}), "a", -1, nullptr});
  // The first tone of this vowel has no single code point, so it is written as U+00EA with U+0304.
  // It has to sort before U+1EBF, the second tone.
  out.push_back({"utf8mb4_zh_0900_as_cs", u({0xEA, 0x304}), u({0x1EBF}), -1, nullptr});
  return out;
}

int level_of(const CHARSET_INFO& cs) { return static_cast<int>(cs.compare_levels); }

TEST(uca_all_records, LanguagesOrderAsTheirAlphabets) {
  // Cases are grouped by locale and level so that Perl is asked once for each group. The two maps
  // run in parallel: entry i of a group's pairs belongs to entry i of its cases.
  std::map<std::pair<std::string, int>, std::vector<charset_test::Code_point_pair>> perl_pairs;
  // The pointers refer to elements of cases, which must therefore stay unchanged until the Perl
  // results are checked.
  std::map<std::pair<std::string, int>, std::vector<const Ordering*>> perl_cases;
  const std::vector<Ordering> cases = orderings();
  for (const Ordering& order : cases) {
    const Uca_record record(order.record);
    ASSERT_TRUE(record.initialised()) << order.record;
    // Both texts are converted to the record's charset first; comparing the UTF-8 bytes with a
    // UTF-16 record, say, would read them as other characters.
    EXPECT_EQ(compare(record.cs(), charset_test::recode(record.cs(), order.a),
                      charset_test::recode(record.cs(), order.b)),
              order.sign)
        << order.record << ": " << order.a << " against " << order.b;
    if (order.perl_locale == nullptr) continue;
    const std::pair<std::string, int> key(order.perl_locale, level_of(record.cs()));
    // Perl gets code points, taken from the UTF-8 texts before recoding, so its answer does not
    // depend on the charset.
    perl_pairs[key].push_back({code_points(order.a), code_points(order.b)});
    perl_cases[key].push_back(&order);
  }
  for (const auto& [key, pairs] : perl_pairs) {
    const std::vector<int> signs = charset_test::perl_locale_signs(key.first, key.second, pairs);
    // Has to stop the test: the loop below uses the index of a sign to find its case.
    ASSERT_EQ(signs.size(), pairs.size()) << "Unicode::Collate::Locale has no " << key.first;
    for (size_t i = 0; i < signs.size(); ++i) {
      const Ordering& order = *perl_cases[key][i];
      EXPECT_EQ(signs[i], order.sign) << "Perl, " << key.first << " level " << key.second << ": "
                                      << order.a << " against " << order.b;
    }
  }
}

// Texts made of what a record's rules tailor and reset to, with a few letters and a blank.
std::vector<std::string> alphabet_of(const CHARSET_INFO& cs) {
  std::set<std::string> symbols = {"a", "z", " ", "A"};
  for (const QN_TAILORING_RULE& rule : parse(cs)) {
    for (const uint64_t* list : {rule.chars, rule.base}) {
      const std::vector<uint32_t> codes = codes_of(list);
      // Charsets of fewer than four bytes a character, such as utf8mb3 and ucs2, cannot hold code
      // points above 0xFFFF, so symbols with such characters are left out for them.
      const bool fits = cs.max_char_bytes == 4 ||
                        std::all_of(codes.begin(), codes.end(), [](uint32_t c) { return c <= 0xFFFF; });
      if (!codes.empty() && fits) symbols.insert(utf8(codes));
    }
  }
  // Every one of a short list, and an even spread of a long one (the Japanese text has
  // hundreds of items).
  std::vector<std::string> all(symbols.begin(), symbols.end());
  constexpr size_t kMost = 64;
  if (all.size() <= kMost) return all;
  std::vector<std::string> spread;
  // With 200 symbols the indexes run 0, 3, 6, 9, 12 and so on up to 196. The set is sorted, so
  // each run picks the same ones.
  for (size_t i = 0; i < kMost; ++i) spread.push_back(all[i * all.size() / kMost]);
  return spread;
}

// The language records: a text of their own, or parameters.
std::vector<const CHARSET_INFO*> tailored_records() {
  std::vector<const CHARSET_INFO*> out;
  for (const CHARSET_INFO* cs : uca_records()) {
    // An empty text counts if the record has parameters, as with languages that just reorder
    // scripts or put upper case first. The plain root records have neither and are left out.
    const bool language = cs->rules_text != nullptr &&
                          (cs->rules_text[0] != '\0' || cs->collation_params != nullptr);
    if (language) out.push_back(cs);
  }
  return out;
}

TEST(uca_all_records, PairsKeepTheirPropertiesWithLikeBounds) {
  // Texts that end inside or just after a contraction, such as c and ch against cha. A LIKE prefix
  // cut there is a hard case for the bounds, and random pairs may miss it.
  const std::map<std::string, std::vector<Text_pair>> chosen = {
      {"hu", {{"dzsa", "dzs"}, {"dzsa", "dz"}, {"ddzs", "dzsa"}}},
      {"fa", {{u({0x6CC, 0x654, 0x627}), u({0x6CC})}, {u({0x626}), u({0x6CC, 0x654})}}},
      {"zh", {{u({0xEA, 0x304}), u({0xEA})}, {u({0x1EBF}), u({0xEA, 0x304})}}},
      {"cs", {{"cha", "c"}, {"cha", "ch"}, {"CHa", "cH"}}},
  };
  size_t records = 0;
  for (const CHARSET_INFO* builtin : tailored_records()) {
    SCOPED_TRACE(builtin->name);
    const Uca_record record(builtin->name);
    ASSERT_TRUE(record.initialised());
    std::vector<Text_pair> pairs = charset_test::random_pairs(alphabet_of(*builtin), 300, 5,
                                                              builtin->id);
    const std::string name = builtin->name;
    for (const auto& [language, texts] : chosen) {
      const bool of_language =
          name.find("_" + language + "_0900") != std::string::npos ||
          (language == "hu" && name.find("_hungarian_") != std::string::npos) ||
          (language == "fa" && name.find("_persian_") != std::string::npos) ||
          (language == "cs" && name.find("_czech_") != std::string::npos);
      if (of_language) pairs.insert(pairs.end(), texts.begin(), texts.end());
    }
    // Recoding waits until the chosen pairs have been added, because both kinds start out as
    // UTF-8.
    for (Text_pair& pair : pairs) {
      pair.a = charset_test::recode(record.cs(), pair.a);
      pair.b = charset_test::recode(record.cs(), pair.b);
    }
    // The 9.0.0 collations do not pad with blanks, so their keys are made and compared without
    // padding.
    const auto keys = is_900(*builtin) ? charset_test::Sort_keys::unpadded
                                       : charset_test::Sort_keys::padded;
    const charset_test::Pair_counts counts = charset_test::check_collation_pairs(
        record.cs(), pairs, keys, charset_test::Like_bounds::checked);
    // Makes sure the checker did compare keys for more than half of the pairs; otherwise a run
    // that skipped most of them would still pass.
    EXPECT_GT(counts.keys_compared, pairs.size() / 2);
    ++records;
  }
  // 22 languages of five charsets, 59 language records of the 9.0.0 data.
  EXPECT_EQ(records, 169u);
}

}  // namespace
