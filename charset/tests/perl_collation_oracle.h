// Comparisons by Perl's Unicode::Collate over a weight table file, as a second source for the
// Unicode collations (the tables' own generators do not use it).
#ifndef CHARSET_TESTS_PERL_COLLATION_ORACLE_H_
#define CHARSET_TESTS_PERL_COLLATION_ORACLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// The code points as UTF-8.
std::string utf8(const std::vector<uint32_t>& codes);

}  // namespace charset_test

#endif  // CHARSET_TESTS_PERL_COLLATION_ORACLE_H_
