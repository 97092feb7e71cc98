#include "script_runner_memory_budget.h"

#include <limits>

namespace script_runner {

namespace {

// 2^64: the first double that no longer converts to an unsigned 64-bit number.
constexpr double k_two_to_the_64 = 18446744073709551616.0;

}  // namespace

double budget_ratio(std::uint64_t maximum_ram_usage, std::uint64_t total_units) {
  return static_cast<double>(maximum_ram_usage) / static_cast<double>(total_units);
}

std::uint64_t budget_share(std::uint64_t units, double ratio) {
  const double share = static_cast<double>(units) * ratio;
  if (share >= k_two_to_the_64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(share);
}

}  // namespace script_runner
