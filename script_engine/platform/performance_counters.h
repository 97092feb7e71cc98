// The performance counters of one isolate: 64-bit cells that native code reads through
// their addresses at any time, from any thread, while the isolate lives. Garbage collections
// of the isolate's script engine instances keep them current.
#ifndef SCRIPT_ENGINE_PLATFORM_PERFORMANCE_COUNTERS_H_
#define SCRIPT_ENGINE_PLATFORM_PERFORMANCE_COUNTERS_H_

#include <atomic>
#include <cstdint>
#include <string_view>

namespace scriptrunner::platform {

class PerformanceCounters {
 public:
  // The two generations' maximum sizes in bytes; never 0 (readers wait for a non-zero one).
  PerformanceCounters(int64_t young_maximum, int64_t old_maximum);
  PerformanceCounters(const PerformanceCounters&) = delete;
  PerformanceCounters& operator=(const PerformanceCounters&) = delete;

  // The cell of a counter name, or null.
  [[nodiscard]] int64_t* find(std::string_view key);

  // A collection of one engine instance starts or ends; the in-progress counter reads 1 while
  // any runs.
  void collection_started();
  void collection_finished();

  // Adds to the bytes in use of the generations (young: new objects; old: the rest), summed
  // over the isolate's engine instances.
  void add_usage(int64_t young_bytes, int64_t old_bytes);

 private:
  enum Cell : int {
    kGcInProgress,
    kGenerations,
    kYoungMaximum,
    kYoungUsed,
    kOldMaximum,
    kOldUsed,
    kCellCount
  };

  [[nodiscard]] std::atomic_ref<int64_t> cell(Cell which) { return std::atomic_ref(cells_[which]); }

  alignas(std::atomic_ref<int64_t>::required_alignment) int64_t cells_[kCellCount] = {};
  std::atomic<int> collections_{0};
};

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_PERFORMANCE_COUNTERS_H_
