// The collation records the benchmarks of the Unicode and East-Asian collations measure.

#ifndef BENCH_BENCH_COLLATION_H_
#define BENCH_BENCH_COLLATION_H_

#include "qnsys/charset.h"

namespace quarn_bench {

// The ready record of that collation name; a program without it cannot measure and exits.
const CHARSET_INFO* collation(const char* name);

}  // namespace quarn_bench

#endif  // BENCH_BENCH_COLLATION_H_
