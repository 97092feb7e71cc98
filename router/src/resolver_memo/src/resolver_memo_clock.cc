/*
 * Keeps the clock choice in one process-wide atomic pointer, where null stands for the steady
 * clock, so swapping it needs no lock.
 */
#include "router/src/resolver_memo/src/resolver_memo_clock.h"

#include <atomic>

namespace resolver_memo {

namespace {

std::atomic<NowFunction> g_now_function{nullptr};

}  // namespace

Clock::time_point now() {
  const NowFunction function = g_now_function.load();
  return function == nullptr ? Clock::now() : function();
}

NowFunction set_now_function(NowFunction function) { return g_now_function.exchange(function); }

}  // namespace resolver_memo
