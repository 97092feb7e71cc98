/*
 * Looks records up by id or by name in a registry started on first use, and passes each result
 * through one filter that turns both missing and placeholder records into NULL.
 */
#include "tests/fuzz/fuzz_records.h"

#include "catalogue/operation_tables.h"
#include "qn_collation.h"

namespace charset_fuzz {

namespace {

bool has_placeholder_tables(const CHARSET_INFO& cs) {
  for (const quarn::charset::Operation_table& table : quarn::charset::operation_tables()) {
    // One match is enough: a record with finished charset operations but placeholder collation
    // operations is refused too.
    if (table.placeholder &&
        (table.charset_ops == cs.charset_ops || table.collation_ops == cs.collation_ops)) {
      return true;
    }
  }
  return false;
}

void start_registry() {
  static const bool started = [] {
    quarn::collation::initialize(nullptr, nullptr);
    return true;
  }();
  (void)started;
}

const CHARSET_INFO* usable(const CHARSET_INFO* cs) {
  return cs != nullptr && !has_placeholder_tables(*cs) ? cs : nullptr;
}

}  // namespace

Chosen_record choose_record(const uint8_t* data, size_t size) {
  if (size < 2) return {nullptr, data, 0};
  start_registry();
  // Bytes 01 02 give 0x0201, id 513.
  return {usable(quarn::collation::find_by_id(data[0] | data[1] << 8)), data + 2, size - 2};
}

const CHARSET_INFO* usable_record(const char* name) {
  start_registry();
  return usable(quarn::collation::find_by_name(quarn::collation::Name(name)));
}

}  // namespace charset_fuzz
