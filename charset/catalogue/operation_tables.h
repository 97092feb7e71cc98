// The list of every operation table of the library, and which of them are still placeholders.
#ifndef CHARSET_CATALOGUE_OPERATION_TABLES_H_
#define CHARSET_CATALOGUE_OPERATION_TABLES_H_

#include <span>

#include "qn_charset_info.h"

namespace quarn::charset {

struct Operation_table {
  const char* name;
  const QN_CHARSET_OPS* charset_ops;      // set for a charset table, else NULL
  const QN_COLLATION_OPS* collation_ops;  // set for a collation table, else NULL
  bool placeholder;  // the table's operations are not in this build (see placeholder_ops.h)
};

// Every table, character sets first, in the order of charset/data/catalogue.txt.
std::span<const Operation_table> operation_tables();

}  // namespace quarn::charset

#endif  // CHARSET_CATALOGUE_OPERATION_TABLES_H_
