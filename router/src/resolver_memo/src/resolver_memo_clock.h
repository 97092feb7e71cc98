// The one clock of the host-name cache: entry ages and TTLs are measured with now(), so
// tests (and the REST plugin's tests) can move time without sleeping.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_CLOCK_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_CLOCK_H_

#include <chrono>

#include "router/src/resolver_memo/src/resolver_memo_export.h"

namespace resolver_memo {

using Clock = std::chrono::steady_clock;
using NowFunction = Clock::time_point (*)();

// The steady clock, or the function installed with set_now_function. Thread-safe.
RESOLVER_MEMO_EXPORT Clock::time_point now();

// Installs `function` (null restores the steady clock) and answers the previous one.
RESOLVER_MEMO_EXPORT NowFunction set_now_function(NowFunction function);

}  // namespace resolver_memo

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_RESOLVER_MEMO_CLOCK_H_
