// The fixture of the single-byte charset tests: a registry of the test's own, started for each
// test, through which the built-in records are looked up and initialised as callers get them.
#ifndef CHARSET_TESTS_SINGLE_BYTE_RECORDS_H_
#define CHARSET_TESTS_SINGLE_BYTE_RECORDS_H_

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/builtin_collations.h"
#include "catalogue/charset_ops_tables.h"
#include "qn_collation.h"
#include "records/charset_state.h"
#include "tests/test_charset_loader.h"

class charset_8bit : public testing::Test {
 public:

  // The initialised record of that collation; the test fails when there is none.
  static const CHARSET_INFO& record(const char* name) {
    const CHARSET_INFO* cs = quarn::collation::find_by_name(quarn::collation::Name(name));
    if (cs == nullptr) {
      ADD_FAILURE() << "no ready record " << name;
      static const CHARSET_INFO kNone{};
      return kNone;
    }
    return *cs;
  }

  static bool is_single_byte(const CHARSET_INFO& cs) {
    return cs.charset_ops == &qn_charset_ops_8bit || cs.charset_ops == &qn_charset_ops_ascii ||
           cs.charset_ops == &qn_charset_ops_latin1 || cs.charset_ops == &qn_charset_ops_tis620;
  }

  // The built-in records of the single-byte charsets whose collation is the simple one,
  // initialised.
  static std::vector<const CHARSET_INFO*> simple_collations() {
    std::vector<const CHARSET_INFO*> records;
    for (const CHARSET_INFO* cs : builtin_records()) {
      if (cs->collation_ops == &qn_collation_ops_8bit_simple) records.push_back(&record(cs->name));
    }
    return records;
  }

  // One initialised record of each single-byte charset (its primary collation).
  static std::vector<const CHARSET_INFO*> charset_primaries() {
    std::vector<const CHARSET_INFO*> records;
    for (const CHARSET_INFO* cs : builtin_records()) {
      if (is_single_byte(*cs) && (quarn::charset::state_bits(*cs) & CS_STATE_PRIMARY) != 0) {
        records.push_back(&record(cs->name));
      }
    }
    return records;
  }

  // The built-in records, not initialised.
  static std::vector<const CHARSET_INFO*> builtin_records() {
    std::vector<const CHARSET_INFO*> records;
    for (const CHARSET_INFO* cs = qn_builtin_collation_list; cs->name != nullptr; ++cs) {
      records.push_back(cs);
    }
    for (CHARSET_INFO** cs = qn_builtin_collation_table; *cs != nullptr; ++cs) {
      records.push_back(*cs);
    }
    return records;
  }

 protected:
  void SetUp() override { quarn::collation::initialize(nullptr, &loader_); }
  void TearDown() override { quarn::collation::shutdown(); }

  charset_test::Test_charset_loader loader_;
};

#endif  // CHARSET_TESTS_SINGLE_BYTE_RECORDS_H_
