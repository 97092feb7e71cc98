// Double to text and back: the library's conversions beside the standard library's
// shortest round-trip conversions (the floor) and the C library's.
#include "qn_numbers.h"

#include <benchmark/benchmark.h>

#include <charconv>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_goal.h"

namespace {

// Values of both signs spread over some sixty powers of ten, so short and long exponents both
// occur: a mantissa of 0.5 with exponent -30 gives 5e-31. The fixed seed repeats the set for each
// benchmark that asks for it.
std::vector<double> sample_doubles() {
  std::mt19937_64 engine(1);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<double> values(1024);
  for (double& v : values) v = mantissa(engine) * std::pow(10.0, exponent(engine));
  return values;
}

std::vector<std::string> sample_texts() {
  std::vector<std::string> texts;
  for (const double v : sample_doubles()) {
    // One byte more than the width of 32 passed below, for the terminator.
    char text[33];
    (void)qn_gcvt(v, QN_GCVT_ARG_DOUBLE, 32, text, nullptr);
    texts.emplace_back(text);
  }
  return texts;
}

// Shared by two registrations, because each row pairs an _ours with a _peer of the same name and
// this conversion is measured against two peers.
void gcvt_ours(benchmark::State& state) {
  const auto values = sample_doubles();
  size_t i = 0;
  char text[33];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qn_gcvt(values[i++ % values.size()], QN_GCVT_ARG_DOUBLE, 32, text, nullptr));
  }
}

void BM_gcvt_ours(benchmark::State& state) { gcvt_ours(state); }
BENCHMARK(BM_gcvt_ours);
void BM_gcvt_snprintf_ours(benchmark::State& state) { gcvt_ours(state); }
BENCHMARK(BM_gcvt_snprintf_ours);

void BM_gcvt_peer(benchmark::State& state) {
  const auto values = sample_doubles();
  size_t i = 0;
  char text[33];
  for (auto _ : state) {
    // to_chars writes no terminator and returns the end of the text, which is what keeps the call
    // from being optimized away.
    benchmark::DoNotOptimize(
        std::to_chars(text, text + sizeof text, values[i++ % values.size()]).ptr);
  }
}
BENCHMARK(BM_gcvt_peer);

void BM_gcvt_snprintf_peer(benchmark::State& state) {
  const auto values = sample_doubles();
  size_t i = 0;
  char text[33];
  for (auto _ : state) {
    // Seventeen significant digits are enough for any double to read back exactly, though often
    // more than the shortest form needs.
    benchmark::DoNotOptimize(
        std::snprintf(text, sizeof text, "%.17g", values[i++ % values.size()]));
  }
}
BENCHMARK(BM_gcvt_snprintf_peer);

void strtod_ours(benchmark::State& state) {
  const auto texts = sample_texts();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % texts.size()];
    // The end goes in by address, so it is set afresh for each text, as is the error.
    const char* end = text.data() + text.size();
    int error = 0;
    benchmark::DoNotOptimize(qn_strtod(text.data(), &end, &error));
  }
}

void BM_strtod_ours(benchmark::State& state) { strtod_ours(state); }
BENCHMARK(BM_strtod_ours);
void BM_strtod_strtod_ours(benchmark::State& state) { strtod_ours(state); }
BENCHMARK(BM_strtod_strtod_ours);

void BM_strtod_peer(benchmark::State& state) {
  const auto texts = sample_texts();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % texts.size()];
    double value = 0;
    // Bounded by the end pointer. The parsed value is kept alive separately, since the returned
    // pointer alone does not depend on it.
    benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value).ptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_strtod_peer);

void BM_strtod_strtod_peer(benchmark::State& state) {
  const auto texts = sample_texts();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(texts[i++ % texts.size()].c_str(), nullptr));
  }
}
BENCHMARK(BM_strtod_strtod_peer);

}  // namespace

int main(int argc, char** argv) {
  quarn_bench::add_goal("gcvt", 1.3, "<= 1.3x std::to_chars");
  // Limits are ours over peer in time, so twice as fast is 0.5.
  quarn_bench::add_goal("gcvt_snprintf", 0.5, ">= 2x faster than snprintf %.17g");
  quarn_bench::add_goal("strtod", 1.5, "<= 1.5x std::from_chars");
  quarn_bench::add_goal("strtod_strtod", 0.5, ">= 2x faster than strtod");
  return quarn_bench::run_benchmarks(argc, argv);
}
