// What speed work must never change: digests of the answers of the number conversions and
// of the 8-bit collations for 20,000 seeded inputs each, recorded from the code before any
// such work, in tests/data/perf_equivalence.txt (one "group digest" line each).
// With PERF_EQUIVALENCE_RECORD=<file> the test writes the digests of the code as it stands
// there instead of checking them.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_numbers.h"
#include "tests/single_byte_records.h"

namespace {

constexpr int kInputs = 20'000;

// FNV-1a over everything an answer is made of.
class Digest {
 public:
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ULL;
  }
  template <typename T>
  void add_value(const T& value) {
    add(&value, sizeof value);
  }
  [[nodiscard]] std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Doubles of every kind: any bit pattern (NaN, infinities, subnormals), decimal-looking
// values over the whole range, small integers and halves, neighbours of powers of ten.
std::vector<double> doubles() {
  std::mt19937_64 engine(20'001);
  std::uniform_int_distribution<int> exponent(-320, 308);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> small(-100'000, 100'000);
  std::vector<double> values;
  for (int i = 0; i < kInputs; ++i) {
    switch (i % 4) {
      case 0: {
        const uint64_t bits = engine();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        break;
      }
      case 1:
        values.push_back(mantissa(engine) * std::pow(10.0, exponent(engine)));
        break;
      case 2:
        values.push_back(small(engine) / 2.0);
        break;
      default:
        values.push_back(std::nextafter(std::pow(10.0, exponent(engine) % 23),
                                        (engine() & 1) != 0 ? 0.0 : HUGE_VAL));
    }
  }
  return values;
}

// Texts of every form the parser takes, and some it stops in.
std::vector<std::string> number_texts() {
  std::mt19937_64 engine(20'002);
  const auto digits = [&engine](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + engine() % 10);
    return text;
  };
  static const char* const kPrefixes[] = {"", " ", "\t ", "-", "+", " -", "0", "00"};
  static const char* const kTails[] = {"", "x", " ", "e", "e+", "E-", ".", "..1", "1e", "abc"};
  std::vector<std::string> texts;
  for (int i = 0; i < kInputs; ++i) {
    std::string text = kPrefixes[engine() % std::size(kPrefixes)];
    switch (i % 5) {
      case 0:
        text += digits(1 + static_cast<int>(engine() % 20));
        break;
      case 1:
        text += digits(static_cast<int>(engine() % 8)) + "." + digits(static_cast<int>(engine() % 40));
        break;
      case 2:
        text += digits(1 + static_cast<int>(engine() % 6)) + ((engine() & 1) != 0 ? "e" : "E") +
                ((engine() & 1) != 0 ? "-" : "+") + digits(1 + static_cast<int>(engine() % 3));
        break;
      case 3:
        text += "." + digits(1 + static_cast<int>(engine() % 30)) + "e" +
                std::to_string(static_cast<int>(engine() % 800) - 400);
        break;
      default:
        text += digits(40 + static_cast<int>(engine() % 40));
    }
    text += kTails[engine() % std::size(kTails)];
    texts.push_back(text);
  }
  return texts;
}

std::map<std::string, std::string> current_digests(
    const std::vector<const CHARSET_INFO*>& collations) {
  std::map<std::string, std::string> digests;
  const auto values = doubles();
  for (const auto type : {QN_GCVT_ARG_FLOAT, QN_GCVT_ARG_DOUBLE}) {
    Digest digest;
    for (int width = 1; width <= 40; ++width) {
      for (const double value : values) {
        char text[64];
        bool error = false;
        const size_t length = qn_gcvt(value, type, width, text, &error);
        digest.add(text, length + 1);
        digest.add_value(error);
      }
    }
    digests[type == QN_GCVT_ARG_FLOAT ? "qn_gcvt_float" : "qn_gcvt_double"] = digest.hex();
  }
  {
    Digest digest;
    for (const std::string& text : number_texts()) {
      const char* end = text.data() + text.size();
      int error = 0;
      const double value = qn_strtod(text.data(), &end, &error);
      digest.add_value(value);
      digest.add_value(end - text.data());
      digest.add_value(error);
    }
    digests["qn_strtod"] = digest.hex();
  }
  for (const CHARSET_INFO* cs : collations) {
    // Pairs with a shared start of any length, then anything, spaces often at the end.
    std::mt19937_64 engine(20'003);
    Digest digest;
    for (int i = 0; i < kInputs; ++i) {
      std::string a(engine() % 40, '\0');
      for (char& c : a) c = static_cast<char>(engine() % 4 == 0 ? ' ' : engine() % 256);
      std::string b = a.substr(0, engine() % (a.size() + 1));
      const size_t more = engine() % 12;
      for (size_t k = 0; k < more; ++k) b += static_cast<char>(engine() % 3 == 0 ? ' ' : engine() % 256);
      const auto* pa = reinterpret_cast<const uint8_t*>(a.data());
      const auto* pb = reinterpret_cast<const uint8_t*>(b.data());
      const QN_COLLATION_OPS& ops = *cs->collation_ops;
      digest.add_value(ops.compare(cs, pa, a.size(), pb, b.size(), false));
      digest.add_value(ops.compare(cs, pa, a.size(), pb, b.size(), true));
      digest.add_value(ops.compare_pad(cs, pa, a.size(), pb, b.size()));
      digest.add_value(ops.compare_pad(cs, pb, b.size(), pa, a.size()));
    }
    digests[std::string("compare ") + cs->name] = digest.hex();
  }
  return digests;
}

}  // namespace

// The single-byte fixture, for its registry of initialised records.
class perf_equivalence : public charset_8bit {};

TEST_F(perf_equivalence, NumbersAndEightBitCollationsKeepTheirAnswers) {
  auto collations = simple_collations();
  collations.push_back(&record("latin1_german2_ci"));
  const auto digests = current_digests(collations);
  if (const char* record = std::getenv("PERF_EQUIVALENCE_RECORD")) {
    std::ofstream out(record);
    for (const auto& [group, digest] : digests) out << group << ' ' << digest << '\n';
    GTEST_SKIP() << "recorded into " << record;
  }
  std::ifstream in(PERF_EQUIVALENCE_FIXTURE);
  ASSERT_TRUE(in) << "cannot read " << PERF_EQUIVALENCE_FIXTURE;
  std::map<std::string, std::string> recorded;
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.rfind(' ');
    if (space != std::string::npos) recorded[line.substr(0, space)] = line.substr(space + 1);
  }
  EXPECT_EQ(digests, recorded);
}
