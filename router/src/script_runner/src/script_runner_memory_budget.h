// How the RAM budget is split over the running services: each service gets a share in
// proportion to its memory units. Pure and thread-safe.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_MEMORY_BUDGET_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_MEMORY_BUDGET_H_

#include <cstdint>

namespace script_runner {

// Megabytes per memory unit: the budget over the units of every service; total_units > 0.
[[nodiscard]] double budget_ratio(std::uint64_t maximum_ram_usage, std::uint64_t total_units);

// units x ratio, truncated; products beyond 64 bits give 2^64-1.
[[nodiscard]] std::uint64_t budget_share(std::uint64_t units, double ratio);

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_MEMORY_BUDGET_H_
