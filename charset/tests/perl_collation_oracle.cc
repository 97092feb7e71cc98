/*
 * Sets the answers of Perl scripts against those of a collation's own compare function. Pairs of
 * code point texts are drawn from a weight table, written as hex lines to a temporary file and fed
 * to a script, whose printed integers come back in the order of the pairs. That order is the only
 * link between a sign and its pair, so the counts have to match before signs are used by index.
 * The collation gets the same pairs as UTF-8.
 */
#include "tests/perl_collation_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/utf8_test_texts.h"

namespace charset_test {

namespace {

// Codes are separated by one space and padded to at least four digits: {0x61, 0x10FFFD} gives
// "0061 10FFFD". An empty text gives an empty string, which leaves its side of the comma blank.
std::string hex_codes(const std::vector<uint32_t>& codes) {
  std::string out;
  for (uint32_t c : codes) {
    char item[16];
    std::snprintf(item, sizeof item, "%s%04X", out.empty() ? "" : " ", c);
    out += item;
  }
  return out;
}

}  // namespace

// Shifts bind tighter than & and |, so each byte takes its six bits after the shift: 0x4E00 gives
// E4 B8 80. Surrogates are not rejected; they get three bytes like their neighbours.
std::string utf8(const std::vector<uint32_t>& codes) {
  std::string out;
  for (uint32_t c : codes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// The signs that a script of this folder prints for the pairs, run with the arguments.
std::vector<int> perl_signs(const std::string& script_and_arguments,
                            std::span<const Code_point_pair> pairs) {
  // A writable array, because mkstemp replaces the X's in place; the resulting name is used for
  // writing, for the command and for removal.
  char input[] = "/tmp/perl_collate_pairs_XXXXXX";
  const int fd = mkstemp(input);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file";
    return {};
  }
  close(fd);
  {
    // The block ends the stream's life, so that all lines are flushed before Perl opens the file.
    std::ofstream out(input);
    for (const Code_point_pair& pair : pairs) out << hex_codes(pair.a) << ',' << hex_codes(pair.b) << '\n';
  }
  // The quote opened here is closed inside script_and_arguments, right after the script's name:
  // perl '<folder>/perl_locale_signs.pl' 'sv' 1 < '<input>'.
  const std::string command =
      "perl '" CHARSET_TESTS_DIR "/" + script_and_arguments + " < '" + input + "'";
  std::vector<int> signs;
  {
    // Leaving the block runs pclose, which waits for the command, before the input is removed.
    // popen can succeed even when the shell cannot start Perl; that shows only as too few signs.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run: " << command;
    } else {
      int sign = 0;
      while (std::fscanf(pipe.get(), "%d", &sign) == 1) signs.push_back(sign);
    }
  }
  std::remove(input);
  return signs;
}

}  // namespace

std::vector<int> perl_compare_signs(const std::string& allkeys_file, int uca_version, int level,
                                    std::span<const Code_point_pair> pairs) {
  std::vector<int> signs =
      perl_signs("perl_collate_signs.pl' '" + allkeys_file + "' " + std::to_string(uca_version) +
                     ' ' + std::to_string(level),
                 pairs);
  if (signs.size() != pairs.size()) {
    ADD_FAILURE() << "Perl gave " << signs.size() << " answers for " << pairs.size() << " pairs";
    signs.clear();
  }
  return signs;
}

std::vector<int> perl_locale_signs(const std::string& locale, int level,
                                   std::span<const Code_point_pair> pairs) {
  // The count is not checked here, since an empty result is a valid answer; callers compare sizes
  // before indexing.
  return perl_signs("perl_locale_signs.pl' '" + locale + "' " + std::to_string(level), pairs);
}

// The code points that the weight table file gives one line of their own, and those that take
// part in a contraction line.
struct Table_code_points {
  std::vector<uint32_t> single;
  std::set<uint32_t> in_contractions;
};

Table_code_points read_table(const std::string& path) {
  Table_code_points out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    const std::string codes = line.substr(0, line.find(';'));
    std::istringstream fields(codes);
    std::vector<uint32_t> parsed;
    for (std::string field; fields >> field;) parsed.push_back(std::stoul(field, nullptr, 16));
    // "0041 ; ..." goes to single, while "0FB2 0F71 ; ..." puts both codes in in_contractions. A
    // code can be in both, so the sampling has to consult the set.
    if (parsed.size() == 1) {
      out.single.push_back(parsed[0]);
    } else {
      out.in_contractions.insert(parsed.begin(), parsed.end());
    }
  }
  return out;
}

namespace {

// The mask ignores the plane and the lowest bit, so it matches the last two codes of each plane,
// such as 0x1FFFE and 0x1FFFF.
bool is_noncharacter(uint32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

// Thai and Lao vowels written before their consonant, which Unicode::Collate moves after it
// for these algorithm versions (the collations weigh the text in its stored order).
bool is_prevowel(uint32_t c) { return (c >= 0x0E40 && c <= 0x0E44) || (c >= 0x0EC0 && c <= 0x0EC4); }

}  // namespace

std::vector<Code_point_pair> random_code_point_pairs(const std::string& table, uint32_t seed,
                                                     bool (*excluded)(uint32_t)) {
  const Table_code_points points = read_table(table);
  std::mt19937 random(seed);
  std::vector<uint32_t> alphabet;
  // Needs a table with at least one single code point; for an empty list size() - 1 would wrap
  // around.
  std::uniform_int_distribution<size_t> pick(0, points.single.size() - 1);
  // Draws may repeat, so 400 counts entries, not distinct codes. The loop ends only if enough
  // draws pass the filters.
  while (alphabet.size() < 400) {
    const uint32_t c = points.single[pick(random)];
    if (points.in_contractions.count(c) || c == 0xFDFA || is_noncharacter(c) || is_prevowel(c) ||
        excluded(c)) {
      continue;
    }
    alphabet.push_back(c);
  }
  // Added outside the draw, so they are present whatever the seed; only excluded() can drop them.
  for (uint32_t c : {0x20u, 0x61u, 0x41u, 0x4E00u, 0x4E01u, 0x3400u, 0x0378u, 0xE000u, 0x10FFFDu}) {
    if (!excluded(c)) alphabet.push_back(c);
  }
  std::uniform_int_distribution<size_t> length(0, 5);
  std::uniform_int_distribution<size_t> symbol(0, alphabet.size() - 1);
  const auto text = [&] {
    std::vector<uint32_t> out;
    for (size_t n = length(random); n > 0; --n) out.push_back(alphabet[symbol(random)]);
    return out;
  };
  std::vector<Code_point_pair> pairs;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint32_t> a = text();
    pairs.push_back({std::move(a), text()});
  }
  // Pairs that share most of their text, so that equal and near-equal texts occur.
  for (int i = 0; i < 1000; ++i) {
    std::vector<uint32_t> a = text();
    std::vector<uint32_t> b = a;
    b.push_back(alphabet[symbol(random)]);
    // For odd i, a stays a prefix of b, one code shorter. For even i its last code is redrawn too:
    // {x, y} and {x, y, z} become {x, w} and {x, y, z}.
    if (i % 2 == 0 && !a.empty()) a.back() = alphabet[symbol(random)];
    pairs.push_back({std::move(a), std::move(b)});
  }
  return pairs;
}

void expect_perl_agrees(const CHARSET_INFO& cs, const std::string& table, int uca_version,
                        int level, bool (*excluded)(uint32_t)) {
  const std::string path = std::string(QUARN_REFERENCE_DATA_DIR) + "/unicode/" + table;
  // Seeding with the collation's id gives each collation its own pairs, the same on each run.
  const auto pairs = random_code_point_pairs(path, cs.id, excluded);
  const std::vector<int> signs = perl_compare_signs(path, uca_version, level, pairs);
  ASSERT_EQ(signs.size(), pairs.size());
  size_t differing = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const std::string a = utf8(pairs[i].a);
    const std::string b = utf8(pairs[i].b);
    const int ours = unicode::sign_of(cs.collation_ops->compare(
        &cs, unicode::bytes_of(a), a.size(), unicode::bytes_of(b), b.size(), false));
    // The count rises only on a mismatch and goes on past ten: 25 mismatches print ten details,
    // and the final check reports 25.
    if (ours != signs[i] && ++differing <= 10) {
      ADD_FAILURE() << cs.name << " level " << level << ": " << ours << " against Perl's " << signs[i] << " for "
                    << testing::PrintToString(pairs[i].a) << " / "
                    << testing::PrintToString(pairs[i].b);
    }
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace charset_test
