/*
 * Draws random characters from a caller's or a seeded engine and appends them as UTF-8 until the
 * next one would exceed a byte limit. Pairs share one such stem and get a separately drawn last
 * letter each. The same seed and arguments repeat the same texts, so the order of the draws is
 * part of the result. A decoder turns the texts into UTF-16 for callers that need it.
 */
#include "bench/seeded_texts.h"

#include <cstdint>

namespace quarn_bench {
namespace {

// Handles up to three bytes, enough for the scripts here, whose highest character is U+9DFF.
// U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Letters that every collation measured orders alike, with a space now and then.
char32_t pick_character(Script script, std::mt19937& engine) {
  static constexpr char32_t kLatinExtra[] = {0xE9, 0xE8, 0xF6, 0xFC, 0xE4, 0xE5, 0xF1, 0xE7};
  std::uniform_int_distribution<int> percent(0, 99);
  const int p = percent(engine);
  switch (script) {
    case Script::kAscii:
    case Script::kLatin:
      if (p < 10) return U' ';
      // Of 100 draws, Latin gets about 10 spaces, 15 accented letters, 15 capitals and 60 small
      // letters; ASCII gets 30 capitals instead.
      if (script == Script::kLatin && p < 25) return kLatinExtra[engine() % 8];
      if (p < 40) return U'A' + engine() % 26;
      return U'a' + engine() % 26;
    case Script::kCyrillic:
      if (p < 10) return U' ';
      if (p < 30) return 0x410 + engine() % 32;
      return 0x430 + engine() % 32;
    case Script::kCjk:
      return 0x4E00 + engine() % 0x5000;
    case Script::kMixed: {
      static constexpr Script kParts[] = {Script::kLatin, Script::kCyrillic, Script::kCjk};
      // Chosen anew for each character. The recursion ends after one step because kParts does not
      // hold kMixed.
      return pick_character(kParts[engine() % 3], engine);
    }
  }
  return U'a';
}

// The last character of a pair's texts: a letter, never a space (a trailing space pads).
char32_t pick_letter(Script script, std::mt19937& engine) {
  for (;;) {
    const char32_t c = pick_character(script, engine);
    if (c != U' ') return c;
  }
}

size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

}  // namespace

const char* script_name(Script script) {
  switch (script) {
    case Script::kAscii:
      return "ascii";
    case Script::kLatin:
      return "latin";
    case Script::kCyrillic:
      return "cyrillic";
    case Script::kCjk:
      return "cjk";
    case Script::kMixed:
      return "mixed";
  }
  return "?";
}

std::string seeded_text(Script script, size_t max_bytes, std::mt19937& engine) {
  std::string text;
  for (;;) {
    const char32_t c = pick_character(script, engine);
    // The character that does not fit is dropped, though its draw has advanced the engine. With 16
    // bytes of CJK, five characters take 15 and the sixth would need 18.
    if (text.size() + utf8_length(c) > max_bytes) break;
    append_utf8(text, c);
  }
  return text;
}

std::vector<TextPair> seeded_pairs(Script script, size_t max_bytes, size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::vector<TextPair> pairs(count);
  for (TextPair& pair : pairs) {
    // Room for a last character of three bytes.
    std::string stem = seeded_text(script, max_bytes - 3, engine);
    pair.a = stem;
    pair.b = stem;
    append_utf8(pair.a, pick_letter(script, engine));
    // Drawn independently of the first, so both texts can turn out equal.
    append_utf8(pair.b, pick_letter(script, engine));
  }
  return pairs;
}

std::u16string to_utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<uint8_t>(utf8[i]);
    char32_t c;
    size_t length;
    if (byte < 0x80) {
      c = byte;
      length = 1;
    } else if (byte < 0xE0) {
      c = byte & 0x1F;
      length = 2;
    } else if (byte < 0xF0) {
      c = byte & 0x0F;
      length = 3;
    } else {
      c = byte & 0x07;
      length = 4;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC. The bytes
    // are read without a length check, hence the need for well-formed text.
    for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      // Splits the 20 bits above 0x10000 into a surrogate pair: U+1F600 leaves 0xF600, giving D83D
      // DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace quarn_bench
