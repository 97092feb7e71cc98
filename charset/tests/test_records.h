// Built-in records by name, and private copies of records whose tables a test changes.
#ifndef CHARSET_TESTS_TEST_RECORDS_H_
#define CHARSET_TESTS_TEST_RECORDS_H_

#include <stdexcept>
#include <string>
#include <string_view>

#include "catalogue/builtin_collations.h"
#include "qn_charset_info.h"
#include "qn_charsets.h"

namespace charset_test {

// The built-in record of that collation name; throws when there is none.
inline CHARSET_INFO& builtin_record(std::string_view name) {
  for (CHARSET_INFO* cs = qn_builtin_collation_list; cs->name != nullptr; ++cs) {
    if (cs->name == name) return *cs;
  }
  for (CHARSET_INFO** cs = qn_builtin_collation_table; *cs != nullptr; ++cs) {
    if ((*cs)->name == name) return **cs;
  }
  throw std::invalid_argument("no built-in record " + std::string(name));
}

// A copy of a record with operation tables of its own. Not movable: cs points into it.
struct Record_copy {
  explicit Record_copy(const CHARSET_INFO& base)
      : cs(base), charset_ops(*base.charset_ops), collation_ops(*base.collation_ops) {
    cs.charset_ops = &charset_ops;
    cs.collation_ops = &collation_ops;
  }
  Record_copy(const Record_copy&) = delete;
  Record_copy& operator=(const Record_copy&) = delete;

  CHARSET_INFO cs;
  QN_CHARSET_OPS charset_ops;
  QN_COLLATION_OPS collation_ops;
};

}  // namespace charset_test

#endif  // CHARSET_TESTS_TEST_RECORDS_H_
