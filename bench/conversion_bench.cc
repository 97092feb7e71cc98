// qn_convert between utf8mb4 and latin1, gbk, sjis, big5 and euckr (both ways) and from
// utf8mb4 to itself, against glibc's iconv between the same encodings. Texts are seeded:
// characters are drawn only from those that both sides map alike, about 70 % of them two
// bytes long in the East-Asian sets. Before timing, every row checks that both sides write
// the same bytes.

#include <iconv.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_collation.h"
#include "bench/bench_goal.h"
#include "bench/seeded_texts.h"
#include "charset/include/qn_charset_conv.h"
#include "qnsys/charset.h"

namespace {

constexpr size_t kTexts = 64;
constexpr size_t kLengths[] = {16, 1024};
constexpr double kMinTime = 0.1;

struct Encoding {
  const char* row;
  const char* collation;  // a collation of our charset
  const char* iconv_name;
};

constexpr Encoding kEncodings[] = {
    {"latin1", "latin1_swedish_ci", "CP1252"}, {"gbk", "gbk_chinese_ci", "GBK"},
    {"sjis", "sjis_japanese_ci", "SJIS"},      {"big5", "big5_chinese_ci", "BIG5"},
    {"euckr", "euckr_korean_ci", "EUC-KR"},
};

// Looked up on the first call and then shared, so the calls in the repertoire search do not repeat
// the lookup.
const CHARSET_INFO* utf8mb4() {
  static const CHARSET_INFO* cs = quarn_bench::collation("utf8mb4_general_ci");
  return cs;
}

iconv_t open_iconv(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as the value -1 cast to the handle type, so a test for null would
  // miss it.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "iconv_open(%s, %s) failed\n", to, from);
    std::exit(1);
  }
  return cd;
}

// The converted text, or nothing when a character was replaced.
std::string ours(const CHARSET_INFO* to, const CHARSET_INFO* from, const std::string& text) {
  // The buffer has four bytes per input byte and 8 more; the resize then cuts it to the count
  // qn_convert returns.
  std::string out(text.size() * 4 + 8, '\0');
  unsigned errors = 0;
  out.resize(qn_convert(out.data(), out.size(), to, text.data(), text.size(), from, &errors));
  return errors == 0 ? out : std::string();
}

// Converts the whole text with iconv, or returns an empty string on any failure. The descriptor is
// reused from call to call.
std::string peer(iconv_t cd, const std::string& text) {
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* at = out.data();
  size_t out_left = out.size();
  // A call without input puts the descriptor back in its initial state, so that an earlier text
  // that failed part way cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &at, &out_left) == static_cast<size_t>(-1)) return std::string();
  // iconv lowers out_left by what it writes: a 2-byte text has 16 bytes of room, and with 13 left
  // the result is 3 bytes long.
  out.resize(out.size() - out_left);
  return out;
}

// The characters of the set (one and two bytes long) that both sides take to the same UTF-8
// and back.
struct Repertoire {
  std::vector<std::string> single, dual;
};

Repertoire repertoire(const CHARSET_INFO* cs, iconv_t to_utf8, iconv_t from_utf8) {
  Repertoire result;
  const auto keep = [&](const std::string& c) {
    const std::string utf8 = ours(utf8mb4(), cs, c);
    // Both helpers report failure as an empty string, so two failures would look equal; the first
    // test rejects them. The way back matters where two codes share one UTF-8 form: only a code
    // that both sides return to is kept, so the texts serve both directions.
    return !utf8.empty() && utf8 == peer(to_utf8, c) && ours(cs, utf8mb4(), utf8) == c &&
           peer(from_utf8, utf8) == c;
  };
  // Starts after the control characters, and the test below leaves out 0x7F, which is one too.
  for (int b = 0x20; b < 0x100; ++b) {
    const std::string c(1, static_cast<char>(b));
    if (b != 0x7F && keep(c)) result.single.push_back(c);
  }
  // A single-byte set such as latin1 ends here with dual empty, which seeded_text takes to mean
  // single characters only.
  if (cs->max_char_bytes < 2) return result;
  for (int lead = 0x81; lead < 0xFF; ++lead) {
    for (int trail = 0x40; trail < 0xFF; ++trail) {
      std::string c(2, static_cast<char>(lead));
      c[1] = static_cast<char>(trail);
      // A first byte that converts alone is a character, not a lead byte. In sjis 0xB1 is a
      // half-width katakana, so 0xB1 0x41 is two characters and must not count as one of two
      // bytes.
      if (ours(utf8mb4(), cs, c.substr(0, 1)).empty() && keep(c)) result.dual.push_back(c);
    }
  }
  return result;
}

// Stops at the first character that would pass max_bytes, so a text can end one byte short: at 15
// of 16 bytes, a two-byte draw ends it at 15. The single pool must not be empty, since its size is
// a divisor.
std::string seeded_text(const Repertoire& r, size_t max_bytes, std::mt19937& engine) {
  std::string text;
  std::uniform_int_distribution<int> percent(0, 99);
  for (;;) {
    const bool dual = !r.dual.empty() && percent(engine) < 70;
    const std::vector<std::string>& pool = dual ? r.dual : r.single;
    const std::string& c = pool[engine() % pool.size()];
    if (text.size() + c.size() > max_bytes) break;
    text += c;
  }
  return text;
}

struct Case {
  const CHARSET_INFO* to;
  const CHARSET_INFO* from;
  iconv_t cd;
  std::vector<std::string> texts;
  // Output bytes that suffice for the longest of the texts, so one buffer serves the whole loop.
  size_t room;
};

void convert_ours(benchmark::State& state, const Case* c) {
  std::vector<char> out(c->room);
  unsigned errors = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = c->texts[i++ % kTexts];
    benchmark::DoNotOptimize(
        qn_convert(out.data(), out.size(), c->to, text.data(), text.size(), c->from, &errors));
  }
}

void convert_iconv(benchmark::State& state, const Case* c) {
  std::vector<char> out(c->room);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& text = c->texts[i++ % kTexts];
    // iconv advances the pointers and lowers the counts it is given, so each round needs fresh
    // ones. These encodings keep no shift state, so no reset is timed.
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    char* at = out.data();
    size_t out_left = out.size();
    benchmark::DoNotOptimize(iconv(c->cd, &in, &in_left, &at, &out_left));
  }
}

// Owns the cases until the process ends, because the registered benchmarks hold raw pointers to
// them.
std::vector<std::unique_ptr<Case>> g_cases;

void add_row(const std::string& row, const CHARSET_INFO* to, const CHARSET_INFO* from, iconv_t cd,
             std::vector<std::string> texts) {
  auto c = std::make_unique<Case>(Case{to, from, cd, std::move(texts), 0});
  for (const std::string& text : c->texts) {
    const std::string a = ours(to, from, text);
    const std::string b = peer(cd, text);
    // An empty result means a replaced character, so it stops the program even if iconv failed on
    // the text as well.
    if (a.empty() || a != b) {
      std::fprintf(stderr, "%s: ours and iconv differ on\n  %s\n  ours: %s\n  iconv: %s\n",
                   row.c_str(), text.c_str(), a.c_str(), b.c_str());
      std::exit(1);
    }
    // Grows to the need of the longest text: 1024 bytes ask for 4104.
    c->room = std::max(c->room, text.size() * 4 + 8);
  }
  benchmark::RegisterBenchmark(("BM_" + row + "_ours").c_str(), convert_ours, c.get())
      ->MinTime(kMinTime);
  benchmark::RegisterBenchmark(("BM_" + row + "_peer").c_str(), convert_iconv, c.get())
      ->MinTime(kMinTime);
  quarn_bench::add_goal(row, 0.5, ">= 2x faster than iconv");
  g_cases.push_back(std::move(c));
}

void add_rows() {
  unsigned seed = 400;
  for (const Encoding& e : kEncodings) {
    const CHARSET_INFO* cs = quarn_bench::collation(e.collation);
    iconv_t to_utf8 = open_iconv("UTF-8", e.iconv_name);
    iconv_t from_utf8 = open_iconv(e.iconv_name, "UTF-8");
    const Repertoire r = repertoire(cs, to_utf8, from_utf8);
    for (const size_t length : kLengths) {
      // The seed rises before each use: latin1 gets 401 and 402, gbk 403 and 404, and the utf8mb4
      // rows at the end 411 and 412.
      std::mt19937 engine(++seed);
      std::vector<std::string> texts, utf8_texts;
      for (size_t i = 0; i < kTexts; ++i) {
        texts.push_back(seeded_text(r, length, engine));
        // Both directions convert the same characters. The length in the row name bounds the bytes
        // in the other set: eight two-byte gbk characters fill 16 bytes but may take 24 in UTF-8.
        utf8_texts.push_back(ours(utf8mb4(), cs, texts.back()));
      }
      const std::string set = e.row;
      const std::string size = std::to_string(length);
      add_row("conversion_" + set + "_to_utf8mb4_" + size, utf8mb4(), cs, to_utf8, texts);
      add_row("conversion_utf8mb4_to_" + set + "_" + size, cs, utf8mb4(), from_utf8, utf8_texts);
    }
  }
  iconv_t utf8_to_utf8 = open_iconv("UTF-8", "UTF-8");
  for (const size_t length : kLengths) {
    std::mt19937 engine(++seed);
    std::vector<std::string> texts;
    for (size_t i = 0; i < kTexts; ++i) {
      texts.push_back(quarn_bench::seeded_text(quarn_bench::Script::kMixed, length, engine));
    }
    add_row("conversion_utf8mb4_to_utf8mb4_" + std::to_string(length), utf8mb4(), utf8mb4(),
            utf8_to_utf8, texts);
  }
}

}  // namespace

int main(int argc, char** argv) {
  add_rows();
  return quarn_bench::run_benchmarks(argc, argv);
}
