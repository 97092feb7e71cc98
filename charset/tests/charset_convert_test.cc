// Conversion, repertoire, character length and prefix-index helpers over two small charsets
// of the test's own, so that every decode and encode answer can be produced on purpose:
//   "bytes": one byte per character. 00-7F are ASCII; 80-BF stand for U+0100 to U+013F;
//            C0-DF are invalid (decode 0); E0-FF are unmapped (decode -1).
//   "pairs": two big-endian bytes per character, the code unit itself; FFFF is invalid.
//            It encodes up to U+FFFE and does not keep ASCII in single bytes.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "qn_charset_conv.h"
#include "qn_charsets.h"

// The built-in records, as an array of pointers that ends with a null pointer. The character
// length test searches it by collation name.
extern CHARSET_INFO* qn_builtin_collation_table[];

namespace {

// A positive answer is the number of bytes read, and only then is the code stored: 0x81 gives
// U+0101 and 1. The end is tested before the byte is read, so an empty range is never
// dereferenced.
int decode_bytes(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (*p < 0x80) {
    *code = *p;
  } else if (*p < 0xC0) {
    *code = 0x100 + (*p - 0x80);
  } else {
    return *p < 0xE0 ? QN_CS_ILLEGAL_SEQUENCE : QN_CS_UNMAPPED(1);
  }
  return 1;
}

// The reverse of decode_bytes, with 0 for a character the charset lacks, such as U+0080 to U+00FF.
// Room is tested first, so a full target is reported as full even for a character that could not
// be written anyway.
int encode_bytes(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (p >= end) return QN_CS_NO_BYTES_LEFT;
  if (code < 0x80) {
    *p = static_cast<uint8_t>(code);
  } else if (code >= 0x100 && code < 0x140) {
    *p = static_cast<uint8_t>(code - 0x100 + 0x80);
  } else {
    return 0;
  }
  return 1;
}

int decode_pairs(const CHARSET_INFO*, uint64_t* code, const uint8_t* p, const uint8_t* end) {
  // Nothing is read until both bytes are there. An exhausted text and a single byte left over get
  // different answers, 1 and 2 being the sizes handed to the macro.
  if (end - p < 2) return QN_CS_TOO_SMALL(p >= end ? 1 : 2);
  *code = (uint64_t{p[0]} << 8) | p[1];
  return *code == 0xFFFF ? QN_CS_ILLEGAL_SEQUENCE : 2;
}

int encode_pairs(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  if (end - p < 2) return QN_CS_TOO_SMALL(2);
  // This refuses the invalid unit FFFF, so encoding cannot produce what decode_pairs rejects, and
  // larger codes, which the casts below would silently cut to 16 bits.
  if (code >= 0xFFFF) return 0;
  p[0] = static_cast<uint8_t>(code >> 8);
  p[1] = static_cast<uint8_t>(code);
  return 2;
}

// All other slots stay null, so the functions tested with these operations may call nothing but
// the two codecs.
QN_CHARSET_OPS make_ops(decltype(QN_CHARSET_OPS::decode_char) decode,
                        decltype(QN_CHARSET_OPS::encode_char) encode) {
  QN_CHARSET_OPS ops{};
  ops.decode_char = decode;
  ops.encode_char = encode;
  return ops;
}

const QN_CHARSET_OPS kBytesOps = make_ops(&decode_bytes, &encode_bytes);
const QN_CHARSET_OPS kPairsOps = make_ops(&decode_pairs, &encode_pairs);

// The minimum also serves as the maximum, which makes both charsets fixed in width. The record
// keeps only the pointer to its operations, so they have to outlive it.
CHARSET_INFO make_record(const QN_CHARSET_OPS* ops, uint32_t min_char_bytes, uint32_t state) {
  CHARSET_INFO cs{};
  cs.charset_ops = ops;
  cs.min_char_bytes = min_char_bytes;
  cs.max_char_bytes = min_char_bytes;
  cs.state = state;
  return cs;
}

const CHARSET_INFO kBytes = make_record(&kBytesOps, 1, 0);
// The flag is needed because the letter a is the two bytes 00 61 here. Without it, conversion
// could take the bytes of an ASCII text over as they are.
const CHARSET_INFO kPairs = make_record(&kPairsOps, 2, CS_STATE_NOT_ASCII);

struct Converted {
  std::string text;
  unsigned errors;
};

Converted convert(const CHARSET_INFO& to, const std::string& src, const CHARSET_INFO& from,
                  std::size_t dst_length = 64) {
  std::string dst(dst_length, '\xAA');
  // The odd starting value shows that the count is really set: a conversion without replacements
  // must store 0 and not leave the variable alone.
  unsigned errors = 12345;
  dst.resize(qn_convert(dst.data(), dst.size(), &to, src.data(), src.size(), &from, &errors));
  return {dst, errors};
}

TEST(charset_convert, AsciiBetweenAsciiCompatibleRecordsIsCopiedAndCut) {
  const std::string text = "SELECT name FROM users WHERE id = 42";
  Converted all = convert(kBytes, text, kBytes);
  EXPECT_EQ(all.text, text);
  EXPECT_EQ(all.errors, 0u);
  // Ten bytes hold "SELECT nam". Text that does not fit is dropped without being counted as an
  // error.
  Converted cut = convert(kBytes, text, kBytes, 10);
  EXPECT_EQ(cut.text, text.substr(0, 10));
  EXPECT_EQ(cut.errors, 0u);
}

// Sources and results that contain zero bytes are built with explicit lengths, since a plain
// literal would end at the first one. In the row with C5 and E0 both failures use up one source
// byte and write a question mark as 00 3F, giving two errors.
TEST(charset_convert, CharacterByCharacterWithReplacements) {
  const struct {
    const char* what;
    const CHARSET_INFO& to;
    std::string src;
    const CHARSET_INFO& from;
    std::size_t dst_length;
    std::string expected;
    unsigned errors;
  } rows[] = {
      // The ASCII run is copied, the rest decoded from the first byte above 7F.
      {"mixed", kBytes, std::string("abcdefghij\x81z"), kBytes, 64, std::string("abcdefghij\x81z"),
       0},
      {"into pairs", kPairs, std::string("a\x81", 2), kBytes, 64, std::string("\0a\x01\x01", 4), 0},
      {"invalid and unmapped", kPairs, std::string("a\xC5\xE0"), kBytes, 64,
       std::string("\0a\0?\0?", 6), 2},
      {"unrepresentable", kBytes, std::string("\x12\x34\0b", 4), kPairs, 64, "?b", 1},
      {"cut at the end", kBytes, std::string("\0a\0", 3), kPairs, 64, "a", 0},
      {"target full", kPairs, "abc", kBytes, 5, std::string("\0a\0b", 4), 0},
      {"full before a replacement", kPairs, std::string("a\xC5"), kBytes, 3, std::string("\0a", 2),
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Converted result = convert(row.to, row.src, row.from, row.dst_length);
    EXPECT_EQ(result.text, row.expected);
    // Only replacements that were written count. In the last row 00 61 leaves one byte of three,
    // the question mark needs two, and so the count stays 0.
    EXPECT_EQ(result.errors, row.errors);
  }
}

TEST(charset_convert, RepertoireOfTextsAndRecords) {
  // An empty text has no character outside ASCII and gets the narrower answer.
  EXPECT_EQ(qn_string_repertoire(&kBytes, "", 0), REPERTOIRE_ASCII);
  EXPECT_EQ(qn_string_repertoire(&kBytes, "plain ascii text", 16), REPERTOIRE_ASCII);
  EXPECT_EQ(qn_string_repertoire(&kBytes, "a\x81", 2), REPERTOIRE_UNICODE);
  EXPECT_EQ(qn_string_repertoire(&kPairs, "\0a\x01\0", 4), REPERTOIRE_UNICODE);
  // An undecodable character ends the scan.
  EXPECT_EQ(qn_string_repertoire(&kPairs, "\0a\xFF\xFF\x01\0", 6), REPERTOIRE_ASCII);

  // Only the state differs from kBytes, so the different answer for the record must come from this
  // flag and not from its codecs.
  CHARSET_INFO ascii_only = kBytes;
  ascii_only.state = CS_STATE_ASCII_ONLY;
  EXPECT_EQ(qn_charset_repertoire(&ascii_only), REPERTOIRE_ASCII);
  EXPECT_EQ(qn_charset_repertoire(&kBytes), REPERTOIRE_UNICODE);
}

// Real records are needed here, because the two small charsets above leave the operation slots for
// character lengths empty.
TEST(charset_convert, CharacterLengthAtPointer) {
  const CHARSET_INFO* big5 = nullptr;
  const CHARSET_INFO* gb18030 = nullptr;
  for (CHARSET_INFO** entry = qn_builtin_collation_table; *entry != nullptr; ++entry) {
    if (std::string_view((*entry)->name) == "big5_chinese_ci") big5 = *entry;
    if (std::string_view((*entry)->name) == "gb18030_chinese_ci") gb18030 = *entry;
  }
  ASSERT_NE(big5, nullptr);
  ASSERT_NE(gb18030, nullptr);
  // The literal is split so that the a is not read as a further hex digit of \x40. The characters
  // start at offsets 0, 2, 3 and 5.
  const char text[] =
      "\xA4\x40"
      "a"
      "\x81\x30"
      "\x81\x40";
  EXPECT_EQ(qn_mbcharlen_ptr(big5, text, text + 2), 2u);
  EXPECT_EQ(qn_mbcharlen_ptr(big5, text + 2, text + 3), 1u);
  EXPECT_EQ(qn_mbcharlen_ptr(big5, text + 3, text + 3), 0u);
  // gb18030 tells the length from the first two bytes.
  EXPECT_EQ(qn_mbcharlen_ptr(gb18030, text + 3, text + 5), 4u);
  // The second byte decides: 30 above announced four bytes, although only two were in the range,
  // while 40 makes a two-byte character. With the lead byte alone the length cannot be told, and
  // the answer is 0.
  EXPECT_EQ(qn_mbcharlen_ptr(gb18030, text + 5, text + 7), 2u);
  EXPECT_EQ(qn_mbcharlen_ptr(gb18030, text + 5, text + 6), 0u);
}

// A pattern qualifies when nothing but wildcards follows its first wildcard, and the count is that
// of the characters before it. An invalid character ends the scan with a refusal but keeps the
// count so far, as for "ab" followed by C5. The kPairs rows show that the wildcard is matched as a
// decoded character, not as a byte.
TEST(charset_convert, PrefixIndexCandidates) {
  const struct {
    std::string pattern;
    const CHARSET_INFO& cs;
    bool candidate;
    std::size_t prefix_chars;
  } rows[] = {
      {"abc%", kBytes, true, 3},
      {"a%b", kBytes, false, 1},
      {"", kBytes, true, 0},
      {"abc", kBytes, true, 3},
      {"a%%%", kBytes, true, 1},
      {"a\\%b%", kBytes, true, 3},  // the escaped % is part of the prefix
      {"a\\", kBytes, true, 2},     // an escape at the end counts its missing character
      {"ab\xC5%", kBytes, false, 2},
      {"ab\xE0%", kBytes, true, 2},  // unmapped: negative, the prefix stands
      {"a%\xC5", kBytes, false, 1},
      {std::string("\0a\0b\0", 5), kPairs, true, 2},  // a cut last character
      {std::string("\0a\0%\0%", 6), kPairs, true, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    // The preset 99 lets the row with the empty pattern prove that a count of 0 is stored.
    std::size_t prefix_chars = 99;
    EXPECT_EQ(
        qn_is_prefixidx_cand(&row.cs, row.pattern.data(), row.pattern.data() + row.pattern.size(),
                             '\\', '%', &prefix_chars),
        row.candidate);
    EXPECT_EQ(prefix_chars, row.prefix_chars);
  }
}

}  // namespace
