// The binary pseudo-charset and the byte-order collations: binary (NO PAD), latin1_bin (the
// single-byte _bin table) and sjis_bin (the multibyte _bin table).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "number_slots/number_slots_ascii.h"
#include "qn_charsets.h"
#include "qn_collation.h"
#include "qn_string_ops.h"
#include "records/charset_state.h"
#include "tests/collation_pair_check.h"
#include "tests/dynamic_symbols.h"
#include "tests/test_charset_loader.h"
#include "tests/test_records.h"

namespace {

using charset_test::builtin_record;
using namespace std::string_literals;

// Checks the collations that order text by raw byte value and differ in how they treat trailing
// spaces, which count under binary and are ignored by compare_pad under latin1_bin and sjis_bin.
// Small wrappers call a record's table or a given function, so that one input can be run through
// several variants. Comparison, hash and sort key are tested apart and then together on random
// pairs, since they have to agree. Most tests use static records or copies; only one sets up the
// registry, and it shuts it down again at the end.
const uint8_t* u8(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The rows fix only the direction of a comparison, since the size of a nonzero result can vary: -3
// becomes -1.
int sign(int value) { return (value > 0) - (value < 0); }

using Compare = int (*)(const CHARSET_INFO*, const uint8_t*, size_t, const uint8_t*, size_t, bool);

// Whether trailing spaces count is decided by the function in the record's table, not by an
// argument, so the same call serves all three records.
int compare_pad(const CHARSET_INFO& cs, std::string_view a, std::string_view b) {
  return cs.collation_ops->compare_pad(&cs, u8(a), a.size(), u8(b), b.size());
}

// A multibyte _bin record: sjis_bin, with the fill slot of the ASCII-based charsets where its
// own charset table is not built yet.
struct Sjis_bin : charset_test::Record_copy {
  Sjis_bin() : Record_copy(builtin_record("sjis_bin")) { charset_ops.fill = qn_fill_8bit; }
};

TEST(charset_bin, BinaryCountsTrailingSpacesAndTheOthersDoNot) {
  struct Row {
    std::string a;
    std::string b;
    int binary;     // sign under binary (NO PAD)
    int pad_space;  // sign under latin1_bin and the multibyte _bin collations
  };
  // With padding, "a" against "a  b" ties on two spaces and is then decided by b (0x62) being
  // above the space (0x20), so the longer text is greater. For "a\t" the tab (0x09) is below the
  // space, which turns the order round. Without padding the longer text wins in both cases.
  const Row rows[] = {
      {"a", "a ", -1, 0},
      {"a ", "a", 1, 0},
      {"a", "a\t", -1, 1},  // a tab is below the space:
                            // the longer text is the
                            // smaller
      {"a\t", "a", 1, -1},
      {"a", "a  b", -1, -1},  // the first byte that is not a space decides
      {"a", "A", 1, 1},
      {"", "   ", -1, 0},
      {"", "", 0, 0},
      {"ab", "b", -1, -1},
      {"\xE9", "e", 1, 1},  // bytes compare unsigned
  };
  const Sjis_bin sjis;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << '"' << row.a << "\" \"" << row.b << '"');
    EXPECT_EQ(sign(compare_pad(qn_charset_bin, row.a, row.b)), row.binary);
    EXPECT_EQ(sign(compare_pad(qn_charset_latin1_bin, row.a, row.b)), row.pad_space);
    EXPECT_EQ(sign(compare_pad(sjis.cs, row.a, row.b)), row.pad_space);
  }
  // A tail byte decides with 1 or -1.
  EXPECT_EQ(compare_pad(qn_charset_latin1_bin, "a", "a\t"), 1);
  EXPECT_EQ(compare_pad(sjis.cs, "a", "a b"), -1);
}

TEST(charset_bin, CompareLetsBMatchAsAPrefix) {
  // All three functions get the same record and must give the same results, so any difference
  // between them would come from the functions themselves.
  for (Compare compare : {qn_compare_binary, qn_compare_8bit_bin, qn_compare_mb_bin}) {
    auto run = [compare](std::string_view a, std::string_view b, bool prefix) {
      return compare(&qn_charset_bin, u8(a), a.size(), u8(b), b.size(), prefix);
    };
    EXPECT_EQ(run("abc", "ab", true), 0);
    EXPECT_EQ(run("ab", "abc", true), -1);
    EXPECT_EQ(run("abc", "ab", false), 1);
    // Spaces count even in the functions of the padding collations, since only compare_pad ignores
    // them. The lengths 1 and 4 give -3.
    EXPECT_EQ(run("a", "a   ", false), -3);  // the length difference
    EXPECT_LT(run("abc", "abd", true), 0);
    EXPECT_EQ(run("", "", true), 0);
    EXPECT_EQ(run("x", "", true), 0);
  }
}

struct Hash {
  uint64_t nr1;
  uint64_t nr2;
  bool operator==(const Hash&) const = default;
};

using Hash_function = void (*)(const CHARSET_INFO*, const uint8_t*, size_t, uint64_t*, uint64_t*);

Hash hash(Hash_function function, std::string_view text) {
  // The caller supplies the state and the function updates it in place, so hashes of several
  // values can be chained. These seeds make the expected numbers below easy to work out.
  Hash h{1, 4};
  function(&qn_charset_bin, u8(text), text.size(), &h.nr1, &h.nr2);
  return h;
}

TEST(charset_bin, HashAgreesWithComparePad) {
  // The mixing step: nr1 ^= ((nr1 & 63) + nr2) * byte + (nr1 << 8); nr2 += 3.
  EXPECT_EQ(hash(qn_hash_binary, "a"), (Hash{1 ^ ((1 + 4) * 0x61 + (1 << 8)), 7}));
  EXPECT_NE(hash(qn_hash_binary, "a"), hash(qn_hash_binary, "a "));
  EXPECT_NE(hash(qn_hash_binary, "a"), hash(qn_hash_binary, "A"));
  for (Hash_function padded : {qn_hash_8bit_bin, qn_hash_mb_bin}) {
    // Without trailing spaces the padding variants mix in the same bytes as the binary one and end
    // in the same state.
    EXPECT_EQ(hash(padded, "a"), hash(qn_hash_binary, "a"));
    EXPECT_EQ(hash(padded, "a"), hash(padded, "a "));
    EXPECT_EQ(hash(padded, "a"), hash(padded, "a" + std::string(17, ' ')));
    EXPECT_NE(hash(padded, "a"), hash(padded, "a\t"));
    // Only spaces at the end are dropped; a leading one is part of the value.
    EXPECT_NE(hash(padded, " a"), hash(padded, "a"));
    EXPECT_EQ(hash(padded, "         "), (Hash{1, 4}));  // spaces only change nothing
  }
}

std::string sort_key(const CHARSET_INFO& cs, std::string_view src, size_t room, unsigned weights,
                     unsigned flags) {
  // The filler shows up in the result if the function counts a byte that it did not write.
  std::string key(room, '\x7F');
  key.resize(cs.collation_ops->make_sort_key(&cs, reinterpret_cast<uint8_t*>(key.data()), room,
                                             weights, u8(src), src.size(), flags));
  return key;
}

TEST(charset_bin, SortKeysPadOnlyWhereTheCollationPads) {
  const CHARSET_INFO& bin = qn_charset_bin;
  // The binary collation pads with zero bytes, and only when the flag asks for it. The s suffix
  // keeps these zeros in the expected string.
  EXPECT_EQ(sort_key(bin, "ab", 8, 8, qn_sort_key_pad_flag), "ab\0\0\0\0\0\0"s);
  EXPECT_EQ(sort_key(bin, "ab", 8, 8, 0), "ab");
  EXPECT_EQ(sort_key(bin, "abc", 8, 2, 0), "ab");
  EXPECT_EQ(sort_key(bin, "abc", 2, 8, 0), "ab");

  const CHARSET_INFO& latin1_bin = qn_charset_latin1_bin;
  EXPECT_EQ(sort_key(latin1_bin, "ab", 8, 8, 0), "ab      ");
  // Three weights are wanted and two are supplied, so one space is added. With the flag, padding
  // goes on to the end of the buffer.
  EXPECT_EQ(sort_key(latin1_bin, "ab", 8, 3, 0), "ab ");
  EXPECT_EQ(sort_key(latin1_bin, "ab", 8, 3, qn_sort_key_pad_flag), "ab      ");
  EXPECT_EQ(sort_key(latin1_bin, "abc", 2, 8, 0), "ab");

  // One weight for each character: a two-byte character owes one pad byte less.
  const Sjis_bin sjis;
  // The pair 0x83 0x41 uses one weight and the letter a another, so two of the four are left for
  // spaces and the key has five bytes. Counting bytes instead would add only one space.
  EXPECT_EQ(sort_key(sjis.cs,
                     "\x83\x41"
                     "a",
                     8, 4, 0),
            "\x83\x41"
            "a  ");

  // The key may be the source itself.
  std::string text = "xy";
  EXPECT_EQ(
      qn_make_sort_key_binary(&bin, reinterpret_cast<uint8_t*>(text.data()), 2, 2, u8(text), 2, 0),
      2u);
  EXPECT_EQ(text, "xy");
}

TEST(charset_bin, RandomPairsKeepTheHashAndSortKeyContracts) {
  // The lone 0x83 can end a text as an incomplete character or join a following A into the pair
  // 0x83 0x41. The tab and 0x01 lie below the space, where padded comparisons change direction.
  const std::vector<std::string> alphabet = {"a",    "A",        " ",        "\t",  "\x01",
                                             "\xFF", "\x83\x41", "\x83\x61", "\x83"};
  const Sjis_bin sjis;
  const CHARSET_INFO* const records[] = {&qn_charset_bin, &qn_charset_latin1_bin, &sjis.cs};
  for (const CHARSET_INFO* cs : records) {
    SCOPED_TRACE(cs->name);
    const auto pairs = charset_test::random_pairs(alphabet, 4000, 6, cs->id);
    const charset_test::Pair_counts counts = charset_test::check_collation_pairs(*cs, pairs);
    // With no equal pair in the sample, the rule that equal texts hash alike would never have been
    // put to the test.
    EXPECT_GT(counts.equal, 0u);
    EXPECT_EQ(counts.keys_compared, pairs.size());  // no key is cut
  }
}

TEST(charset_bin, BinaryCodesAreBytesWithoutCase) {
  const CHARSET_INFO* bin = &qn_charset_bin;
  uint8_t out[2] = {0x11, 0x11};
  // A code above 0xFF has no byte, and the output must be left alone, which the 0x11 checked next
  // confirms.
  EXPECT_EQ(qn_encode_char_binary(bin, 0x100, out, out + 2), QN_CS_ILLEGAL_SEQUENCE);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(qn_encode_char_binary(bin, 0xFF, out, out + 2), 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(qn_encode_char_binary(bin, 0x41, out, out), QN_CS_NO_BYTES_LEFT);

  uint64_t code = 0;
  EXPECT_EQ(qn_decode_char_binary(bin, &code, out, out + 1), 1);
  EXPECT_EQ(code, 0xFFu);
  EXPECT_EQ(qn_decode_char_binary(bin, &code, out, out), QN_CS_NO_BYTES_LEFT);

  std::string text = "aB ";
  // The variant for terminated strings returns 0 rather than the length, while the one with
  // explicit lengths returns 3. Neither changes the text.
  EXPECT_EQ(qn_case_cstr_binary(bin, text.data()), 0u);
  EXPECT_EQ(qn_case_binary(bin, text.data(), text.size(), text.data(), text.size()), 3u);
  EXPECT_EQ(text, "aB ");
  // Trailing spaces are data in the binary charset, so nothing is trimmed.
  EXPECT_EQ(qn_length_without_trailing_spaces_binary(bin, text.data(), text.size()), 3u);
  EXPECT_NE(qn_compare_nocase_cstr_bin(bin, "a", "A"), 0);
  EXPECT_NE(qn_compare_nocase_cstr_mb_bin(bin, "a", "A"), 0);
  EXPECT_EQ(qn_compare_nocase_cstr_mb_bin(bin, "\x83\x41", "\x83\x41"), 0);
}

TEST(charset_bin, FindSubstringIsByteExact) {
  const std::string text = "abcab";
  auto find = [&text](std::string_view needle, QN_SUBSTRING_MATCH* match) {
    return qn_find_substring_bin(&qn_charset_bin, text.data(), text.size(), needle.data(),
                                 needle.size(), match, 1);
  };
  QN_SUBSTRING_MATCH match{9, 9};
  EXPECT_EQ(find("ca", &match), 1u);
  EXPECT_EQ(match.byte_offset, 2u);
  EXPECT_EQ(match.char_count, 2u);
  EXPECT_EQ(find("", &match), 1u);
  EXPECT_EQ(match.byte_offset, 0u);
  EXPECT_EQ(match.char_count, 0u);
  // The needle has six bytes and the text five, so this must fail without reading past the end of
  // the text.
  EXPECT_EQ(find("abcabx", nullptr), 0u);
  EXPECT_EQ(find("A", nullptr), 0u);
}

TEST(charset_bin, CollationInitSetsTheLargestByte) {
  charset_test::Record_copy test(qn_charset_latin1_bin);
  // A wrong starting value shows that init really stores 0xFF.
  test.cs.max_sort_code = 0x7F;
  QN_CHARSET_ERRMSG errmsg{};
  // The loader is null, so this init must work without allocating or loading anything.
  EXPECT_FALSE(qn_collation_init_8bit_bin(&test.cs, nullptr, &errmsg));
  EXPECT_EQ(test.cs.max_sort_code, 0xFFu);
  EXPECT_EQ(errmsg.code, 0u);
}

// The matcher is passed in rather than taken from the record, so the byte and multibyte versions
// can be run under the same wildcard characters.
int like(int (*matcher)(const CHARSET_INFO*, const char*, const char*, const char*, const char*,
                        int, int, int),
         const CHARSET_INFO& cs, std::string_view text, std::string_view pattern) {
  return matcher(&cs, text.data(), text.data() + text.size(), pattern.data(),
                 pattern.data() + pattern.size(), '\\', '_', '%');
}

TEST(charset_bin, WildcardMatchingComparesBytes) {
  const CHARSET_INFO& bin = qn_charset_bin;
  EXPECT_EQ(like(qn_wildcmp_bin, bin, "a", "A"), 1);
  EXPECT_EQ(like(qn_wildcmp_bin, bin, "abc", "a%c"), 0);
  EXPECT_EQ(like(qn_wildcmp_bin, bin, "abc", "a_c"), 0);
  EXPECT_EQ(like(qn_wildcmp_bin, bin, "ab", "%x"), -1);
  EXPECT_EQ(like(qn_wildcmp_bin, bin, "\x83\x41", "%A"), 0);  // a byte is a character here

  const CHARSET_INFO& sjis = builtin_record("sjis_bin");
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis, "\x83\x41xyz", "\x83\x41%"), 0);
  // The two characters share the lead byte 0x83 and differ only in the trail, 0x61 against 0x41.
  // As letters these would be a and A, but no case is folded.
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis, "\x83\x61xyz", "\x83\x41%"), 1);
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis, "\x83\x41", "%A"), -1);  // 0x41 is only a trail
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis,
                 "\x83\x41"
                 "b",
                 "_b"),
            0);
  // The search behind the many wildcard has to step over a and compare both bytes of the pair as
  // one character.
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis, "a\x83\x41", "%\x83\x41"), 0);
  EXPECT_EQ(like(qn_wildcmp_mb_bin, sjis, "aB", "ab"), 1);
}

TEST(charset_bin, RegistryInitialisesEveryKindOfBinRecord) {
  // The registry is given a pointer to the loader, so the loader is declared first and stays alive
  // until the shutdown at the end.
  charset_test::Test_charset_loader loader;
  quarn::collation::initialize(nullptr, &loader);
  struct Row {
    const char* name;
    const QN_COLLATION_OPS* ops;
  };
  for (const Row& row :
       {Row{"binary", &qn_collation_ops_binary}, Row{"latin1_bin", &qn_collation_ops_8bit_bin},
        Row{"koi8r_bin", &qn_collation_ops_8bit_bin}, Row{"tis620_bin", &qn_collation_ops_8bit_bin},
        Row{"sjis_bin", &qn_collation_ops_mb_bin}, Row{"gb18030_bin", &qn_collation_ops_mb_bin}}) {
    SCOPED_TRACE(row.name);
    const CHARSET_INFO* cs = quarn::collation::find_by_name(quarn::collation::Name(row.name));
    ASSERT_NE(cs, nullptr);
    EXPECT_TRUE(quarn::charset::is_ready(*cs));
    // Comparing addresses proves that the record uses this very table and not another one that
    // behaves alike.
    EXPECT_EQ(cs->collation_ops, row.ops);
  }
  const CHARSET_INFO* koi8r = quarn::collation::find_by_name(quarn::collation::Name("koi8r_bin"));
  ASSERT_NE(koi8r, nullptr);
  EXPECT_EQ(koi8r->max_sort_code, 0xFFu);
  EXPECT_EQ(qn_charset_bin.charset_ops, &qn_charset_ops_binary);
  quarn::collation::shutdown();
}

TEST(charset_bin, MultibyteMatcherIsExportedUnderItsCName) {
  const auto symbols = charset_test::dynamic_symbols(QUARN_DEPS_LIBRARY);
  const auto symbol = symbols.find("qn_wildcmp_mb_bin");
  // The lookup uses the plain name, so a symbol exported under a mangled C++ name would not be
  // found.
  ASSERT_NE(symbol, symbols.end());
  EXPECT_EQ(symbol->second, 'T');
}

}  // namespace
