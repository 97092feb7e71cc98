// Seeded UTF-8 texts for the benchmarks of the Unicode collations and conversions: Latin,
// Cyrillic, CJK and mixed texts of about a given byte length, and pairs that differ only in
// their last character (so that a compare reads the whole text).

#ifndef BENCH_SEEDED_TEXTS_H_
#define BENCH_SEEDED_TEXTS_H_

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace quarn_bench {

enum class Script { kAscii, kLatin, kCyrillic, kCjk, kMixed };

const char* script_name(Script script);

// A text of whole characters of the script, at most max_bytes long and within a character of
// it; the engine decides which.
std::string seeded_text(Script script, size_t max_bytes, std::mt19937& engine);

struct TextPair {
  std::string a, b;
};

// count pairs whose second text is the first with its last character replaced by another of
// the same script.
std::vector<TextPair> seeded_pairs(Script script, size_t max_bytes, size_t count, unsigned seed);

// UTF-8 to UTF-16 of well-formed text.
std::u16string to_utf16(const std::string& utf8);

}  // namespace quarn_bench

#endif  // BENCH_SEEDED_TEXTS_H_
