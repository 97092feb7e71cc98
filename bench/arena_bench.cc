// The MEM_ROOT arena against the system allocator: 1,000 allocations of 8 to 64 bytes,
// then the arena's clear, beside 1,000 malloc and 1,000 free. Time per allocation.

#include "qn_mem_root.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_goal.h"

namespace {

constexpr size_t kAllocations = 1000;

std::vector<size_t> sizes() {
  std::mt19937 engine(7);
  std::uniform_int_distribution<size_t> size(8, 64);
  std::vector<size_t> result(kAllocations);
  for (size_t& s : result) s = size(engine);
  return result;
}

void BM_arena_ours(benchmark::State& state) {
  const auto wanted = sizes();
  // One block holds a round, so clearing for reuse keeps it and no round asks the system.
  MEM_ROOT root(0, 64 * 1024);
  for (auto _ : state) {
    for (const size_t size : wanted) benchmark::DoNotOptimize(root.Alloc(size));
    root.ClearForReuse();
  }
  state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_arena_ours);

void BM_arena_peer(benchmark::State& state) {
  const auto wanted = sizes();
  std::vector<void*> blocks(kAllocations);
  for (auto _ : state) {
    for (size_t i = 0; i < kAllocations; ++i) {
      blocks[i] = std::malloc(wanted[i]);
      benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kAllocations);
}
BENCHMARK(BM_arena_peer);

}  // namespace

int main(int argc, char** argv) {
  quarn_bench::add_goal("arena", 0.2, ">= 5x faster than malloc + free");
  return quarn_bench::run_benchmarks(argc, argv);
}
