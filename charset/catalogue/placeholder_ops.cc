/*
 * Ends the process for stubbed slots after naming table and slot on stderr, and supplies init and
 * uninit functions that ignore their arguments.
 */
#include "catalogue/placeholder_ops.h"

#include <cstdio>
#include <cstdlib>

namespace quarn::charset::placeholder {

void abort_unbuilt(const char* table, const char* slot) {
  std::fprintf(stderr, "%s.%s: this operation is not part of this build of the library\n", table,
               slot);
  std::abort();
}

bool init_fails(CHARSET_INFO*, QN_CHARSET_LOADER*, QN_CHARSET_ERRMSG*) { return true; }

void uninit_nothing(CHARSET_INFO*, QN_CHARSET_LOADER*) {}

}  // namespace quarn::charset::placeholder
