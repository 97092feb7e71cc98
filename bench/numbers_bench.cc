// Double to text and back: the library's conversions beside the C library's.
#include "qn_numbers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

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
    char text[33];
    (void)qn_gcvt(v, QN_GCVT_ARG_DOUBLE, 32, text, nullptr);
    texts.emplace_back(text);
  }
  return texts;
}

void BM_qn_gcvt(benchmark::State& state) {
  const auto values = sample_doubles();
  size_t i = 0;
  for (auto _ : state) {
    char text[33];
    benchmark::DoNotOptimize(
        qn_gcvt(values[i++ % values.size()], QN_GCVT_ARG_DOUBLE, 32, text, nullptr));
  }
}
BENCHMARK(BM_qn_gcvt);

void BM_snprintf_g17(benchmark::State& state) {
  const auto values = sample_doubles();
  size_t i = 0;
  for (auto _ : state) {
    char text[33];
    benchmark::DoNotOptimize(
        std::snprintf(text, sizeof text, "%.17g", values[i++ % values.size()]));
  }
}
BENCHMARK(BM_snprintf_g17);

void BM_qn_strtod(benchmark::State& state) {
  const auto texts = sample_texts();
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % texts.size()];
    const char* end = text.data() + text.size();
    int error = 0;
    benchmark::DoNotOptimize(qn_strtod(text.data(), &end, &error));
  }
}
BENCHMARK(BM_qn_strtod);

void BM_strtod(benchmark::State& state) {
  const auto texts = sample_texts();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::strtod(texts[i++ % texts.size()].c_str(), nullptr));
  }
}
BENCHMARK(BM_strtod);

}  // namespace
