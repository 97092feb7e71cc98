/*
 * Looks a collation up by name; a missing one ends the process, so callers need no null check.
 */
#include "bench/bench_collation.h"

#include <cstdio>
#include <cstdlib>

namespace quarn_bench {

const CHARSET_INFO* collation(const char* name) {
  const CHARSET_INFO* cs = get_charset_by_name(name, 0);
  if (cs == nullptr) {
    std::fprintf(stderr, "no collation %s\n", name);
    std::exit(1);
  }
  return cs;
}

}  // namespace quarn_bench
