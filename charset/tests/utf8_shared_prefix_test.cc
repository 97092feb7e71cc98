// The general collations of utf8mb3 and utf8mb4 begin a comparison after the characters both
// texts share. Each seeded pair is compared as it is (the skip applies) and with the first
// character of one side in the other case (nothing is shared, the walk reads every
// character): both answers must be the same.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qn_charsets.h"
#include "tests/compare_answers.h"
#include "tests/test_records.h"
#include "tests/utf8_test_texts.h"

namespace {

using charset_test::builtin_record;
using charset_test::compare_answers;

// Pieces of seeded texts: letters, spaces, two- to four-byte characters, characters that
// weigh alike, and invalid or cut sequences.
const std::vector<std::string>& pieces() {
  static const std::vector<std::string> kPieces = {"a",
                                                   "b",
                                                   "Z",
                                                   " ",
                                                   "  ",
                                                   "\t",
                                                   "\xC3\xA9",
                                                   "E",
                                                   "\xC3\x89",
                                                   "\xD0\x96",
                                                   "\xD0\xB6",
                                                   "\xE4\xB8\x80",
                                                   "\xE2\x82\xAC",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xF0\x90\x90\x80",
                                                   "\x80",
                                                   "\xC3",
                                                   "\xE4\xB8",
                                                   "\xFF",
                                                   "\xED\xA0\x80",
                                                   "\xC0\xAF",
                                                   "ss",
                                                   "\xC3\x9F"};
  return kPieces;
}

std::string seeded_text(std::mt19937& engine, size_t pieces_count) {
  std::string text;
  for (size_t i = 0; i < pieces_count; ++i) text += pieces()[engine() % pieces().size()];
  return text;
}

TEST(charset_utf8_shared_prefix, SkippedAndWalkedPrefixesAnswerAlike) {
  std::mt19937 engine(51);
  for (const char* name :
       {"utf8mb3_general_ci", "utf8mb4_general_ci", "utf8mb3_general_quarn500_ci"}) {
    const CHARSET_INFO& cs = builtin_record(name);
    for (int round = 0; round < 20000; ++round) {
      const std::string shared = seeded_text(engine, engine() % 12);
      const std::string a = "q" + shared + seeded_text(engine, engine() % 3);
      const std::string b = "q" + shared + seeded_text(engine, engine() % 3);
      const std::string b_walked = "Q" + b.substr(1);
      ASSERT_EQ(compare_answers(cs, a, b), compare_answers(cs, a, b_walked))
          << name << ": " << a << " | " << b;
      ASSERT_EQ(compare_answers(cs, b, a), compare_answers(cs, b_walked, a))
          << name << ": " << b << " | " << a;
    }
  }
}

}  // namespace
