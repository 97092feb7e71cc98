/*
 * Publishes an isolate's memory figures in plain 64-bit cells that are updated atomically. A
 * reader looks a cell up once by name and then reads through its address, while the other methods
 * change the same cells in place.
 */
#include "script_engine/platform/performance_counters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace scriptrunner::platform {

PerformanceCounters::PerformanceCounters(int64_t young_maximum, int64_t old_maximum) {
  cell(kGenerations).store(2);
  // Raising 0 or a negative size to 1 keeps the promise that the maximum is never 0.
  cell(kYoungMaximum).store(std::max<int64_t>(young_maximum, 1));
  cell(kOldMaximum).store(std::max<int64_t>(old_maximum, 1));
}

int64_t* PerformanceCounters::find(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, Cell>, 6> kNames = {{
      {"com.pelmor.urt.gcInProgress", kGcInProgress},
      {"zel.gc.policy.generations", kGenerations},
      {"zel.gc.generation.0.maxCapacity", kYoungMaximum},
      {"zel.gc.generation.0.capacity", kYoungUsed},
      {"zel.gc.generation.1.maxCapacity", kOldMaximum},
      {"zel.gc.generation.1.capacity", kOldUsed},
  }};
  for (const auto& [name, which] : kNames) {
    // Points into this object, so the address is valid just as long as the object lives.
    if (name == key) return &cells_[which];
  }
  return nullptr;
}

void PerformanceCounters::collection_started() {
  collections_.fetch_add(1);
  cell(kGcInProgress).store(1);
}

void PerformanceCounters::collection_finished() {
  if (collections_.fetch_sub(1) == 1) cell(kGcInProgress).store(0);
}

// The amounts are changes, not totals: adding 4096 and then -1024 leaves 3072.
void PerformanceCounters::add_usage(int64_t young_bytes, int64_t old_bytes) {
  cell(kYoungUsed).fetch_add(young_bytes);
  cell(kOldUsed).fetch_add(old_bytes);
}

}  // namespace scriptrunner::platform
