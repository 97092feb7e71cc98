// The Unicode collations against ICU's root collator at the same strength: the 9.0.0
// collations' compare and sort key (primary for _ai_ci, tertiary for _as_cs), the 4.0.0 and
// 5.2.0 collations at primary strength, utf8mb4_general_ci against strcasecmp on ASCII and ICU
// on the rest, and the 9.0.0 wildcard against ICU's string search. Inputs come from fixed
// seeds; before timing, every row checks that both sides order (or match) its texts alike.

#include <strings.h>
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/utf8.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_collation.h"
#include "bench/bench_goal.h"
#include "bench/seeded_texts.h"
#include "qnsys/charset.h"

namespace {

using quarn_bench::Script;
using quarn_bench::TextPair;

// Every case holds exactly this many texts, and the timed loops wrap their index with it.
constexpr size_t kPairs = 64;
constexpr size_t kLengths[] = {16, 1024};
constexpr Script kScripts[] = {Script::kLatin, Script::kCyrillic, Script::kCjk, Script::kMixed};
constexpr double kMinTime = 0.1;
// Goals are ours over peer in time, so 1.5 times as fast is about 0.667.
constexpr double kAtLeast1_5xFaster = 1 / 1.5;

UCollator* root_collator(UCollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open("", &status);
  ucol_setStrength(c, strength);
  return c;
}

// Opened on the first call and kept open for the whole run, so the cases can share the pointer.
// Callers must not change its strength, which would alter every row that uses it.
UCollator* root_primary() {
  static UCollator* collator = root_collator(UCOL_PRIMARY);
  return collator;
}

UCollator* root_tertiary() {
  static UCollator* collator = root_collator(UCOL_TERTIARY);
  return collator;
}

const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// make_sort_key pads a key for the characters it is owed: pass the text's own count.
unsigned characters(const std::string& utf8) {
  unsigned count = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per
  // character: C3 A9 counts once.
  for (const char byte : utf8) count += (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
  return count;
}

// Comparison functions promise a sign and not a magnitude, so results are reduced to -1, 0 or 1
// before the two sides are compared.
int sign(int value) { return (value > 0) - (value < 0); }

// Ends the program with status 1. It is called while the rows are being set up, so a disagreement
// stops the run before anything is timed.
[[noreturn]] void disagree(const char* what, const std::string& a, const std::string& b, int ours,
                           int peer) {
  std::fprintf(stderr, "%s: ours %d, peer %d\n  a: %s\n  b: %s\n", what, ours, peer, a.c_str(),
               b.c_str());
  std::exit(1);
}

// One set of texts with all that its rows need. The UTF-16 forms and character counts of the first
// texts are worked out in advance, index for index with pairs, so that the timed loops don't pay
// for them.
struct PairCase {
  const CHARSET_INFO* cs;
  UCollator* icu;
  std::vector<TextPair> pairs;
  std::vector<std::u16string> a_utf16;
  std::vector<unsigned> a_characters;
  size_t key_room;
};

int compare_ours_once(const PairCase& c, const TextPair& p) {
  return c.cs->collation_ops->compare_pad(c.cs, bytes(p.a), p.a.size(), bytes(p.b), p.b.size());
}

int compare_icu_once(const PairCase& c, const TextPair& p) {
  UErrorCode status = U_ZERO_ERROR;
  // Takes UTF-8 directly, so ICU reads the same bytes as our side and no conversion enters the
  // comparison.
  return ucol_strcollUTF8(c.icu, p.a.data(), static_cast<int32_t>(p.a.size()), p.b.data(),
                          static_cast<int32_t>(p.b.size()), &status);
}

std::vector<uint8_t> key_ours_once(const PairCase& c, const std::string& text) {
  std::vector<uint8_t> key(c.key_room);
  // The key is first as large as the room allows, then cut to the length returned, so that
  // key_order doesn't see unused bytes.
  key.resize(c.cs->collation_ops->make_sort_key(c.cs, key.data(), key.size(), characters(text),
                                                bytes(text), text.size(), 0));
  return key;
}

std::vector<uint8_t> key_icu_once(const PairCase& c, const std::string& text) {
  // ICU builds sort keys from UTF-16. The conversion is acceptable here because this function
  // serves the check and not the timing.
  const std::u16string utf16 = quarn_bench::to_utf16(text);
  std::vector<uint8_t> key(c.key_room);
  key.resize(static_cast<size_t>(ucol_getSortKey(
      c.icu, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
      key.data(), static_cast<int32_t>(key.size()))));
  return key;
}

// Bytes decide first; if one key is a prefix of the other, the shorter sorts first. {1, 2} against
// {1, 2, 0} gives -1. The two sides' key bytes are not comparable with each other, only the orders
// they produce.
int key_order(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? sign(c) : (a.size() > b.size()) - (a.size() < b.size());
}

// Both sides order every pair alike, by compare and by key.
void check_pairs(const PairCase& c, const std::string& row) {
  for (const TextPair& p : c.pairs) {
    const int ours = sign(compare_ours_once(c, p));
    const int icu = sign(compare_icu_once(c, p));
    if (ours != icu) disagree((row + " compare").c_str(), p.a, p.b, ours, icu);
    const int ours_key = key_order(key_ours_once(c, p.a), key_ours_once(c, p.b));
    const int icu_key = key_order(key_icu_once(c, p.a), key_icu_once(c, p.b));
    // Each side's keys must give the order of its own compare. As the compares were found equal
    // above, all four results then agree.
    if (ours_key != ours || icu_key != icu) {
      disagree((row + " sort key").c_str(), p.a, p.b, ours_key, icu_key);
    }
  }
}

void compare_ours(benchmark::State& state, const PairCase* c) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(compare_ours_once(*c, c->pairs[i++ % kPairs]));
}

void compare_icu(benchmark::State& state, const PairCase* c) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(compare_icu_once(*c, c->pairs[i++ % kPairs]));
}

void compare_strcasecmp(benchmark::State& state, const PairCase* c) {
  size_t i = 0;
  for (auto _ : state) {
    const TextPair& p = c->pairs[i++ % kPairs];
    // Stops at a NUL and folds ASCII case only, so it suits just the ASCII texts, which hold
    // letters and spaces.
    benchmark::DoNotOptimize(strcasecmp(p.a.c_str(), p.b.c_str()));
  }
}

// Makes keys for the first text of each pair. One buffer is reused across iterations, which keeps
// allocation out of the timing, unlike key_ours_once.
void key_ours(benchmark::State& state, const PairCase* c) {
  std::vector<uint8_t> key(c->key_room);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ % kPairs;
    const std::string& text = c->pairs[k].a;
    benchmark::DoNotOptimize(c->cs->collation_ops->make_sort_key(
        c->cs, key.data(), key.size(), c->a_characters[k], bytes(text), text.size(), 0));
  }
}

void key_icu(benchmark::State& state, const PairCase* c) {
  std::vector<uint8_t> key(c->key_room);
  size_t i = 0;
  for (auto _ : state) {
    // Converted in advance, so ICU is timed for the key alone and not for reaching its preferred
    // encoding.
    const std::u16string& text = c->a_utf16[i++ % kPairs];
    benchmark::DoNotOptimize(ucol_getSortKey(c->icu, reinterpret_cast<const UChar*>(text.data()),
                                             static_cast<int32_t>(text.size()), key.data(),
                                             static_cast<int32_t>(key.size())));
  }
}

// Owns the cases until the program ends, because the registered benchmarks keep raw pointers to
// them. Holding them by unique_ptr keeps those addresses valid when the vector grows.
std::vector<std::unique_ptr<PairCase>> g_pair_cases;

const PairCase* pair_case(const char* name, UCollator* icu, Script script, size_t length,
                          unsigned seed) {
  auto c = std::make_unique<PairCase>();
  c->cs = quarn_bench::collation(name);
  c->icu = icu;
  c->pairs = quarn_bench::seeded_pairs(script, length, kPairs, seed);
  for (const TextPair& p : c->pairs) {
    c->a_utf16.push_back(quarn_bench::to_utf16(p.a));
    c->a_characters.push_back(characters(p.a));
  }
  // Room is twice the collation's own estimate for the length, and at least 128 bytes, since ICU's
  // keys go into buffers of the same size. An estimate of 40 is raised to 64 and then doubled.
  c->key_room = std::max<size_t>(c->cs->collation_ops->sort_key_length(c->cs, length), 64) * 2;
  g_pair_cases.push_back(std::move(c));
  return g_pair_cases.back().get();
}

using Run = void (*)(benchmark::State&, const PairCase*);

// Both benchmarks get the same case and differ only in the suffix of their names; the goal is
// filed under the name without prefix or suffix.
void add_row(const std::string& row, Run ours, Run peer, const PairCase* c, double goal,
             const std::string& goal_text) {
  benchmark::RegisterBenchmark(("BM_" + row + "_ours").c_str(), ours, c)->MinTime(kMinTime);
  benchmark::RegisterBenchmark(("BM_" + row + "_peer").c_str(), peer, c)->MinTime(kMinTime);
  quarn_bench::add_goal(row, goal, goal_text);
}

std::string row_name(const std::string& head, Script script, size_t length) {
  // For example uca_compare_0900_ai_ci_latin_16.
  return head + "_" + quarn_bench::script_name(script) + "_" + std::to_string(length);
}

void add_uca_rows() {
  struct Uca {
    const char* name;
    const char* row;
    UCollator* icu;
  };
  // The strength has to fit the collation: only the _as_cs one tells accents and case apart, so it
  // alone is set against the tertiary collator.
  const Uca kUca[] = {
      {"utf8mb4_0900_ai_ci", "0900_ai_ci", root_primary()},
      {"utf8mb4_0900_as_cs", "0900_as_cs", root_tertiary()},
      {"utf8mb4_unicode_ci", "unicode_ci", root_primary()},
      {"utf8mb4_unicode_520_ci", "unicode_520_ci", root_primary()},
  };
  // Raised before each use, so the 32 combinations of collation, script and length get seeds 101
  // to 132 and no two share their random sequence.
  unsigned seed = 100;
  for (const Uca& uca : kUca) {
    for (const Script script : kScripts) {
      for (const size_t length : kLengths) {
        // One case serves both the compare row and the sort key row, after a single check covers
        // the two.
        const PairCase* c = pair_case(uca.name, uca.icu, script, length, ++seed);
        check_pairs(*c, row_name(uca.row, script, length));
        add_row(row_name(std::string("uca_compare_") + uca.row, script, length), compare_ours,
                compare_icu, c, kAtLeast1_5xFaster, ">= 1.5x faster than ICU");
        add_row(row_name(std::string("uca_sort_key_") + uca.row, script, length), key_ours, key_icu,
                c, kAtLeast1_5xFaster, ">= 1.5x faster than ICU");
      }
    }
  }
}

void add_general_rows() {
  unsigned seed = 200;
  for (const size_t length : kLengths) {
    const PairCase* ascii =
        pair_case("utf8mb4_general_ci", root_primary(), Script::kAscii, length, ++seed);
    // Only the compare is checked, here and below, as these rows time no sort keys.
    for (const TextPair& p : ascii->pairs) {
      const int ours = sign(compare_ours_once(*ascii, p));
      const int peer = sign(strcasecmp(p.a.c_str(), p.b.c_str()));
      if (ours != peer) disagree("general ascii", p.a, p.b, ours, peer);
    }
    add_row(row_name("general_compare", Script::kAscii, length), compare_ours, compare_strcasecmp,
            ascii, 1.0, "as fast as strcasecmp");
    for (const Script script : kScripts) {
      const PairCase* c = pair_case("utf8mb4_general_ci", root_primary(), script, length, ++seed);
      for (const TextPair& p : c->pairs) {
        const int ours = sign(compare_ours_once(*c, p));
        const int icu = sign(compare_icu_once(*c, p));
        if (ours != icu) disagree("general", p.a, p.b, ours, icu);
      }
      // Three times as fast as ICU means at most a third of its time.
      add_row(row_name("general_compare", script, length), compare_ours, compare_icu, c, 1.0 / 3,
              ">= 3x faster than ICU");
    }
  }
}

// 1 KiB texts for the wildcard rows; half of them match the pattern, the rest do not.
struct WildcardCase {
  const CHARSET_INFO* cs;
  std::string pattern;
  std::vector<std::string> texts;
  std::vector<std::u16string> texts_utf16;
  UStringSearch* search;  // for the %abc% case
};

// Returns 0 for a match, which is why the checks compare the result with 0.
int wildcmp_once(const WildcardCase& c, const std::string& text) {
  return c.cs->collation_ops->wildcmp(c.cs, text.data(), text.data() + text.size(),
                                      c.pattern.data(), c.pattern.data() + c.pattern.size(), '\\',
                                      '_', '%');
}

bool usearch_finds(const WildcardCase& c, const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  // Points the case's one search object at the new text, so a call changes shared state and one
  // case must not be searched from several threads at once. Our side has no such setup, and the
  // peer's time includes it.
  usearch_setText(c.search, reinterpret_cast<const UChar*>(text.data()),
                  static_cast<int32_t>(text.size()), &status);
  return usearch_first(c.search, &status) != USEARCH_DONE;
}

// a_c%: the first character weighs as 'a', the third as 'c', the rest is free.
bool icu_a_c_prefix(const std::string& text) {
  // offsets[k] is the byte where character k ends. For a two-byte letter, a two-byte letter and c
  // they become 0, 2, 4, 5, so the third character is the one byte from 4 to 5.
  int32_t offsets[4] = {0, 0, 0, 0};
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  for (int k = 1; k <= 3; ++k) {
    // The pattern needs three characters before the free rest, so a shorter text cannot match.
    if (i >= length) return false;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    offsets[k] = i;
  }
  UErrorCode status = U_ZERO_ERROR;
  const char* p = text.data();
  // Primary strength ignores case and accents, so A or an accented a also counts as a. The second
  // character is not looked at, as the underscore takes any one.
  return ucol_strcollUTF8(root_primary(), p, offsets[1], "a", 1, &status) == UCOL_EQUAL &&
         ucol_strcollUTF8(root_primary(), p + offsets[2], offsets[3] - offsets[2], "c", 1,
                          &status) == UCOL_EQUAL;
}

void wildcard_ours(benchmark::State& state, const WildcardCase* c) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wildcmp_once(*c, c->texts[i++ % kPairs]));
}

void wildcard_usearch(benchmark::State& state, const WildcardCase* c) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(usearch_finds(*c, c->texts_utf16[i++ % kPairs]));
}

void wildcard_icu_prefix(benchmark::State& state, const WildcardCase* c) {
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(icu_a_c_prefix(c->texts[i++ % kPairs]));
}

std::vector<std::unique_ptr<WildcardCase>> g_wildcard_cases;

void add_wildcard_rows() {
  // Four spellings that are equal to abc at primary strength. The literal is split after \xA0
  // because a hex escape would otherwise swallow the b and c as further digits.
  static const char* const kInfixes[] = {"abc", "ABC",
                                         "\xC3\xA0"
                                         "bc",
                                         "aBc"};
  // The middle character takes one, one, two and three bytes, so the underscore has to match a
  // whole character and not a byte.
  static const char* const kPrefixes[] = {"axc", "A c",
                                          "\xC3\xA1\xD0\x96"
                                          "c",
                                          "a\xE4\xB8\x80"
                                          "C"};
  unsigned seed = 300;
  for (const Script script : kScripts) {
    auto contains = std::make_unique<WildcardCase>();
    auto prefix = std::make_unique<WildcardCase>();
    contains->cs = prefix->cs = quarn_bench::collation("utf8mb4_0900_ai_ci");
    contains->pattern = "%abc%";
    prefix->pattern = "a_c%";
    std::mt19937 engine(++seed);
    for (size_t i = 0; i < kPairs; ++i) {
      // Leaves four bytes for the longest infix, so a text with one inserted stays within 1024
      // bytes.
      std::string text = quarn_bench::seeded_text(script, 1020, engine);
      std::string with_infix = text;
      if (i % 2 == 0) {
        // At a character boundary: after a space or an ASCII letter, or at the end.
        size_t at = engine() % text.size();
        while (at < text.size() && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) ++at;
        // The position was moved past continuation bytes first, so no character is split. A
        // position equal to the size appends the infix.
        with_infix.insert(at, kInfixes[engine() % 4]);
      }
      contains->texts.push_back(with_infix);
      contains->texts_utf16.push_back(quarn_bench::to_utf16(with_infix));
      // Even texts get a matching start and odd ones stay as drawn. The check below compares the
      // two sides and does not assume which texts match.
      prefix->texts.push_back(i % 2 == 0 ? kPrefixes[engine() % 4] + text : text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string pattern = u"abc";
    // The first text is needed just to open the search; usearch_finds sets the right one before
    // each search.
    contains->search = usearch_openFromCollator(
        reinterpret_cast<const UChar*>(pattern.data()), static_cast<int32_t>(pattern.size()),
        reinterpret_cast<const UChar*>(contains->texts_utf16[0].data()),
        static_cast<int32_t>(contains->texts_utf16[0].size()), root_primary(), nullptr, &status);
    if (U_FAILURE(status)) {
      std::fprintf(stderr, "usearch_openFromCollator: %s\n", u_errorName(status));
      std::exit(1);
    }
    for (size_t i = 0; i < kPairs; ++i) {
      // Both answers become 1 for a match and 0 for none, so wildcmp's 0 and ICU's found position
      // can be compared.
      const int ours = wildcmp_once(*contains, contains->texts[i]) == 0;
      const int peer = usearch_finds(*contains, contains->texts_utf16[i]);
      if (ours != peer) disagree("wildcard %abc%", contains->texts[i], "", ours, peer);
      const int ours_prefix = wildcmp_once(*prefix, prefix->texts[i]) == 0;
      const int peer_prefix = icu_a_c_prefix(prefix->texts[i]);
      if (ours_prefix != peer_prefix) {
        disagree("wildcard a_c%", prefix->texts[i], "", ours_prefix, peer_prefix);
      }
    }
    // Names the nominal size; the texts themselves can be a few bytes shorter or longer.
    const std::string tail = std::string("_") + quarn_bench::script_name(script) + "_1024";
    for (const auto& [row, c, peer] :
         {std::tuple{"wildcard_contains" + tail, contains.get(), &wildcard_usearch},
          std::tuple{"wildcard_a_c" + tail, prefix.get(), &wildcard_icu_prefix}}) {
      // The raw pointer is registered before its owner moves into the global list below. Moving a
      // unique_ptr leaves the object where it is, so the pointer stays valid.
      benchmark::RegisterBenchmark(("BM_" + row + "_ours").c_str(), wildcard_ours, c)
          ->MinTime(kMinTime);
      benchmark::RegisterBenchmark(("BM_" + row + "_peer").c_str(), peer, c)->MinTime(kMinTime);
      quarn_bench::add_goal(row, 1.0, "as fast as ICU");
    }
    g_wildcard_cases.push_back(std::move(contains));
    g_wildcard_cases.push_back(std::move(prefix));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The three calls build, check and register the rows, so they have to come before
  // run_benchmarks.
  add_uca_rows();
  add_general_rows();
  add_wildcard_rows();
  return quarn_bench::run_benchmarks(argc, argv);
}
