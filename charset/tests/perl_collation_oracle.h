// Comparisons by Perl's Unicode::Collate over a weight table file, as a second source for the
// Unicode collations (the tables' own generators do not use it).
#ifndef CHARSET_TESTS_PERL_COLLATION_ORACLE_H_
#define CHARSET_TESTS_PERL_COLLATION_ORACLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qn_charset_info.h"

namespace charset_test {

struct Code_point_pair {
  std::vector<uint32_t> a;
  std::vector<uint32_t> b;
};

// The sign of comparing a with b for each pair, at the given level and algorithm version
// (non-ignorable, without normalisation), with the table file of the reference data folder.
// Fails the test and returns nothing when Perl cannot run.
std::vector<int> perl_compare_signs(const std::string& allkeys_file, int uca_version, int level,
                                    std::span<const Code_point_pair> pairs);

// The sign of comparing a with b for each pair by Unicode::Collate::Locale's tailoring of the
// locale at the level; nothing when the module has no tailoring of that locale.
std::vector<int> perl_locale_signs(const std::string& locale, int level,
                                   std::span<const Code_point_pair> pairs);

// The code points as UTF-8.
std::string utf8(const std::vector<uint32_t>& codes);

// Random pairs of texts over code points that the table file (a file of the reference data's
// unicode folder) gives a line of their own, and a few without a line, leaving out those that
// the collations cannot share with Perl's reading of the file: code points of contraction
// lines (the data has no contractions), U+FDFA (cut to eight elements), noncharacters, Thai
// and Lao prevowels (which Unicode::Collate moves after their consonant), and what excluded()
// says.
std::vector<Code_point_pair> random_code_point_pairs(const std::string& table, uint32_t seed,
                                                     bool (*excluded)(uint32_t));

// Fails the test for every pair of random_code_point_pairs whose compare sign differs from
// Perl's at that level and algorithm version.
void expect_perl_agrees(const CHARSET_INFO& cs, const std::string& table, int uca_version,
                        int level, bool (*excluded)(uint32_t));

}  // namespace charset_test

#endif  // CHARSET_TESTS_PERL_COLLATION_ORACLE_H_
