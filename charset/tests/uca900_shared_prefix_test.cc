// The 9.0.0 compares begin after the characters two utf8mb4 texts share, where no contraction
// or context crosses. Each seeded pair is compared as it is (the skip applies) and with a
// different completely ignorable control character in front of each side (nothing is shared,
// the scanners read every character): both answers must be the same.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/compare_answers.h"
#include "tests/uca_test_record.h"

namespace {

using charset_test::compare_answers;
using charset_test::registry_record;

// Letters, case and accent pairs, Thai prevowels and consonants, pieces of contractions of the root
// and of the tailorings below (ch, ll, cs, dzs, l with middle dot, Cyrillic with breve, kana with
// the length and iteration marks), Hangul, Han, ignorables and invalid bytes.
std::string seeded_text(std::mt19937& engine, size_t pieces_count) {
  static const std::vector<std::string> kPieces = {"a",
                                                   "A",
                                                   "c",
                                                   "C",
                                                   "h",
                                                   "H",
                                                   "l",
                                                   "L",
                                                   "s",
                                                   "z",
                                                   "d",
                                                   "D",
                                                   " ",
                                                   "\xC2\xB7",
                                                   "\xC3\xA9",
                                                   "e",
                                                   "\xCC\x81",
                                                   "\xD0\x98",
                                                   "\xD0\xB8",
                                                   "\xCC\x86",
                                                   "\xE3\x82\xA2",
                                                   "\xE3\x83\xBC",
                                                   "\xE3\x82\x9D",
                                                   "\xE3\x81\x8B",
                                                   "\xEA\xB0\x80",
                                                   "\xE1\x84\x80",
                                                   "\xE1\x85\xA1",
                                                   "\xE4\xB8\x80",
                                                   "\xF0\x9F\x98\x80",
                                                   "\x01",
                                                   "\x80",
                                                   "\xC3",
                                                   "\xFF",
                                                   "\xE0\xB9\x80",
                                                   "\xE0\xB8\x81",
                                                   "\xE0\xB8\x82"};
  std::string text;
  for (size_t i = 0; i < pieces_count; ++i) text += kPieces[engine() % kPieces.size()];
  return text;
}

// Pairs whose shared part ends inside a contraction of the record.
TEST(uca900_shared_prefix, NoStartInsideAContraction) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
  };
  for (const Case& c :
       {Case{"utf8mb4_cs_0900_ai_ci", "ch", "cz"}, Case{"utf8mb4_cs_0900_ai_ci", "xxch", "xxcz"},
        Case{"utf8mb4_es_trad_0900_as_cs", "lla", "lz"},
        Case{"utf8mb4_hu_0900_ai_ci", "dzsa", "dzz"},
        Case{"utf8mb4_0900_ai_ci",
             "l\xC2\xB7"
             "a",
             "l\xC2\xB7"},
        // Thai: a prevowel and its consonant weigh in swapped order.
        Case{"utf8mb4_0900_ai_ci", "\xE0\xB9\x80\xE0\xB8\x81",
             "\xE0\xB9\x80"
             "a"},
        Case{"utf8mb4_0900_as_cs", "x\xE0\xB9\x80\xE0\xB8\x81",
             "x\xE0\xB9\x80"
             "a"},
        Case{"utf8mb4_0900_as_cs", "\xD0\x98\xCC\x86", "\xD0\x98\xCC\x81"}}) {
    const CHARSET_INFO& cs = registry_record(c.name);
    EXPECT_EQ(compare_answers(cs, c.a, c.b),
              compare_answers(cs, std::string("\x02") + c.a, std::string("\x03") + c.b))
        << c.name << ": " << c.a << " | " << c.b;
  }
}

// Records tailored with contractions and a previous context by rules of the test's own.
TEST(uca900_shared_prefix, TailoredContractionsAnswerAlike) {
  std::mt19937 engine(47);
  for (const char* name : {"utf8mb4_0900_ai_ci", "utf8mb4_0900_as_cs", "utf8mb4_unicode_ci",
                           "utf8mb4_unicode_520_ci"}) {
    const charset_test::Uca_record tailored(name, "&h<ch&l<ll&a<\u00e9a&z<dzs");
    ASSERT_TRUE(tailored.initialised()) << name;
    const CHARSET_INFO& cs = tailored.cs();
    EXPECT_EQ(compare_answers(cs, "ch", "cz"), compare_answers(cs, "\x02" "ch", "\x03" "cz"));
    for (int round = 0; round < 5000; ++round) {
      const std::string shared = seeded_text(engine, engine() % 10);
      const std::string a = shared + seeded_text(engine, engine() % 3);
      const std::string b = shared + seeded_text(engine, engine() % 3);
      ASSERT_EQ(compare_answers(cs, a, b), compare_answers(cs, "\x02" + a, "\x03" + b))
          << name << ": " << a << " | " << b;
    }
  }
}

TEST(uca900_shared_prefix, SkippedAndWalkedPrefixesAnswerAlike) {
  std::mt19937 engine(51);
  for (const char* name :
       {"utf8mb4_0900_ai_ci", "utf8mb4_0900_as_ci", "utf8mb4_0900_as_cs", "utf8mb4_cs_0900_ai_ci",
        "utf8mb4_es_trad_0900_as_cs", "utf8mb4_hu_0900_ai_ci", "utf8mb4_ru_0900_ai_ci",
        // Not ja: its length and iteration marks take the character before them as context,
        // so the leading control character of the walked texts changes the answer by itself
        // (and records with parameters never start after the shared part).
        "utf8mb4_zh_0900_as_cs", "utf8mb4_unicode_ci",
        "utf8mb4_unicode_520_ci", "utf8mb4_czech_ci", "utf8mb4_spanish2_ci", "utf8mb4_hungarian_ci"}) {
    const CHARSET_INFO& cs = registry_record(name);
    for (int round = 0; round < 5000; ++round) {
      const std::string shared = seeded_text(engine, engine() % 14);
      const std::string a = shared + seeded_text(engine, engine() % 3);
      const std::string b = shared + seeded_text(engine, engine() % 3);
      const std::string a_walked = "\x02" + a;
      const std::string b_walked = "\x03" + b;
      ASSERT_EQ(compare_answers(cs, a, b), compare_answers(cs, a_walked, b_walked))
          << name << ": " << a << " | " << b;
      ASSERT_EQ(compare_answers(cs, b, a), compare_answers(cs, b_walked, a_walked))
          << name << ": " << b << " | " << a;
    }
  }
}

}  // namespace
