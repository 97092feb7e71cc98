/*
 * Stores goals as context entries of the benchmark library, so they travel with its report, and
 * runs the registered benchmarks.
 */
#include "bench/bench_goal.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace quarn_bench {

void add_goal(const std::string& row, double max_time_ratio, const std::string& text) {
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.6g", max_time_ratio);
  // Row arena with 0.2 gives the key goal.arena and a value that starts with 0.2 and a bar.
  benchmark::AddCustomContext("goal." + row, std::string(ratio) + "|" + text);
}

void add_goal(const std::string& row, double max_time_ratio, const std::string& text,
              const std::string& less) {
  add_goal(row, max_time_ratio, text);
  benchmark::AddCustomContext("less." + row, less);
}

int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows; any left over stop the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quarn_bench
