// Simple 8-bit collations against ICU's root collator at primary strength (what _ci
// compares) and against memcmp: compare_pad on pairs of texts that differ only at their
// end, and make_sort_key, on 16-byte and 1 KiB texts. ICU compares the same texts in
// UTF-8 and makes keys from UTF-16 converted before timing.

#include <unicode/ucnv.h>
#include <unicode/ucol.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "qnsys/charset.h"

namespace {

struct Sample {
  std::string a, b;          // in the collation's own charset
  std::string a_utf8, b_utf8;
  // Only a is kept in UTF-16: the ICU key row reads it, and no key is made from b.
  std::u16string a_utf16;
};

struct Collation {
  const char* name;
  const char* icu_charset;  // the same bytes' charset for ICU's converter
};

constexpr Collation kCollations[] = {
    {"latin1_swedish_ci", "ISO-8859-1"},
    {"latin1_german2_ci", "ISO-8859-1"},
    {"cp1251_general_ci", "windows-1251"},
};

constexpr size_t kLengths[] = {16, 1024};
constexpr size_t kPairs = 64;

// Converts through ICU with room for four output bytes per input byte and a terminator. The final
// resize cuts the buffer to the length written; a failed conversion gives an empty string.
std::string convert(const char* to, const char* from, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(text.size() * 4 + 4, '\0');
  const int32_t length = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()),
                                      text.data(), static_cast<int32_t>(text.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

// Letters and digits, so that both sides order them alike; the pair differs in its last
// character.
std::vector<Sample> samples(const Collation& collation, size_t length) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The seed depends on the length alone, so the collations get the same texts: length 16 seeds
  // with 501, length 1024 with 31749.
  std::mt19937 engine(static_cast<unsigned>(length) * 31 + 5);
  // The upper bound is inclusive and sizeof counts the terminating NUL: 62 characters give a
  // sizeof of 63, so the last index is 61, the digit 9.
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::vector<Sample> result(kPairs);
  for (Sample& s : result) {
    for (size_t i = 0; i < length; ++i) s.a += kAlphabet[pick(engine)];
    s.b = s.a;
    // The remainder keeps the index among the 26 lower-case letters: a draw of 30, which is E,
    // becomes 4, which is e.
    s.b.back() = kAlphabet[(pick(engine) % 26)];
    s.a_utf8 = convert("UTF-8", collation.icu_charset, s.a);
    s.b_utf8 = convert("UTF-8", collation.icu_charset, s.b);
    // Naming the byte order keeps ICU from writing a byte order mark, which would otherwise become
    // part of the key. The bytes are then read as char16_t, which needs a little-endian host; 16
    // characters give 32 bytes and so 16 units.
    const std::string utf16 = convert("UTF-16LE", collation.icu_charset, s.a);
    s.a_utf16.assign(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size() / 2);
  }
  return result;
}

// Opened once, on the first call. The check in main makes that call before any benchmark runs, so
// no row times the opening.
UCollator* root_primary() {
  static UCollator* collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    ucol_setStrength(c, UCOL_PRIMARY);
    return c;
  }();
  return collator;
}

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Two comparison functions may return different magnitudes for the same order, so main reduces
// both results to -1, 0 or 1 before it compares them.
int sign(int value) { return (value > 0) - (value < 0); }

// One collation at one text length. Its six benchmarks read it through a raw pointer, so it must
// stay alive and in place until the run ends.
struct Case {
  const CHARSET_INFO* cs;
  std::vector<Sample> samples;
};

void compare_ours(benchmark::State& state, const Case* c) {
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the 64 pairs, so that the time is an average over different texts and not
    // that of one pair.
    const Sample& s = c->samples[i++ % kPairs];
    benchmark::DoNotOptimize(
        c->cs->collation_ops->compare_pad(c->cs, bytes(s.a), s.a.size(), bytes(s.b), s.b.size()));
  }
}

void compare_icu(benchmark::State& state, const Case* c) {
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = c->samples[i++ % kPairs];
    UErrorCode status = U_ZERO_ERROR;
    benchmark::DoNotOptimize(ucol_strcollUTF8(root_primary(), s.a_utf8.data(),
                                              static_cast<int32_t>(s.a_utf8.size()),
                                              s.b_utf8.data(),
                                              static_cast<int32_t>(s.b_utf8.size()), &status));
  }
}

void compare_memcmp(benchmark::State& state, const Case* c) {
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = c->samples[i++ % kPairs];
    // One size bounds both reads, because b is a copy of a with a single character replaced.
    benchmark::DoNotOptimize(std::memcmp(s.a.data(), s.b.data(), s.a.size()));
  }
}

void key_ours(benchmark::State& state, const Case* c) {
  // Allocated once, outside the timed loop. For the longest text, 1024 bytes, it leaves 16 key
  // bytes per character.
  std::vector<uint8_t> key(16 * 1024);
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = c->samples[i++ % kPairs];
    benchmark::DoNotOptimize(c->cs->collation_ops->make_sort_key(
        c->cs, key.data(), key.size(), static_cast<unsigned>(s.a.size()), bytes(s.a), s.a.size(),
        0));
  }
}

void key_icu(benchmark::State& state, const Case* c) {
  std::vector<uint8_t> key(16 * 1024);
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = c->samples[i++ % kPairs];
    benchmark::DoNotOptimize(ucol_getSortKey(root_primary(),
                                             reinterpret_cast<const UChar*>(s.a_utf16.data()),
                                             static_cast<int32_t>(s.a_utf16.size()), key.data(),
                                             static_cast<int32_t>(key.size())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Holds the cases by pointer: when the vector grows it moves the pointers, while the addresses
  // given to the benchmarks stay the same.
  std::vector<std::unique_ptr<Case>> cases;
  for (const Collation& collation : kCollations) {
    for (const size_t length : kLengths) {
      auto c = std::make_unique<Case>();
      c->cs = get_charset_by_name(collation.name, 0);
      if (c->cs == nullptr) {
        std::fprintf(stderr, "no collation %s\n", collation.name);
        return 1;
      }
      c->samples = samples(collation, length);
      // Both sides must order these texts alike, or the rows compare different work.
      for (const Sample& s : c->samples) {
        UErrorCode status = U_ZERO_ERROR;
        const int ours = c->cs->collation_ops->compare_pad(c->cs, bytes(s.a), s.a.size(),
                                                           bytes(s.b), s.b.size());
        const int icu = ucol_strcollUTF8(root_primary(), s.a_utf8.data(),
                                         static_cast<int32_t>(s.a_utf8.size()), s.b_utf8.data(),
                                         static_cast<int32_t>(s.b_utf8.size()), &status);
        if (sign(ours) != sign(icu) || U_FAILURE(status)) {
          std::fprintf(stderr, "%s and ICU disagree (%d, %d):\n%s\n%s\n", collation.name, ours,
                       icu, s.a.c_str(), s.b.c_str());
          return 1;
        }
      }
      // For latin1_swedish_ci at length 16 the first pair is
      // BM_latin1_swedish_ci_16_compare_icu_ours and the same name ending in _peer. The goal's row
      // name must be the part between BM_ and that ending.
      const std::string row = std::string(collation.name) + "_" + std::to_string(length);
      const Case* raw = c.get();
      const auto add = [&](const std::string& name, void (*run)(benchmark::State&, const Case*)) {
        benchmark::RegisterBenchmark(("BM_" + name).c_str(), run, raw);
      };
      add(row + "_compare_icu_ours", compare_ours);
      add(row + "_compare_icu_peer", compare_icu);
      // The same function is registered a second time, because a row finds its own side by name
      // and this one has memcmp as its peer.
      add(row + "_compare_memcmp_ours", compare_ours);
      add(row + "_compare_memcmp_peer", compare_memcmp);
      add(row + "_sort_key_icu_ours", key_ours);
      add(row + "_sort_key_icu_peer", key_icu);
      quarn_bench::add_goal(row + "_compare_icu", 0.2, ">= 5x faster than ICU");
      quarn_bench::add_goal(row + "_compare_memcmp", 4.0, "<= 4x memcmp");
      cases.push_back(std::move(c));
    }
  }
  return quarn_bench::run_benchmarks(argc, argv);
}
