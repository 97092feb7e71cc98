// latin1_german2_ci: its weight tables, operations and operation table.
#include "language/german2_collation.h"

#include <algorithm>

#include "binary/binary_ops.h"
#include "catalogue/charset_ops_tables.h"
#include "single_byte/charset_8bit.h"
#include "single_byte/collation_8bit.h"

// One weight per byte: ASCII letters upper-cased, accented letters as their base letter (ø as
// Ø, þ as Þ), Æ and æ as 0x5C; Ä, Ö, Ü (either case) and ß keep weights of their own.
constexpr uint8_t qn_collation_map_latin1_german2_ci[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0x41, 0x41, 0x41, 0x41, 0xC4, 0x41, 0x5C, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0xD6, 0xD7, 0xD8, 0x55, 0x55, 0x55, 0xDC, 0x59, 0xDE, 0xDF,
    0x41, 0x41, 0x41, 0x41, 0xC4, 0x41, 0x5C, 0x43, 0x45, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x49,
    0x44, 0x4E, 0x4F, 0x4F, 0x4F, 0x4F, 0xD6, 0xF7, 0xD8, 0x55, 0x55, 0x55, 0xDC, 0x59, 0xDE, 0x59,
};

namespace {

// The letters that weigh twice: their first weight in the main table, the second in the
// expansion table (0 for every other byte).
struct Expanding_letter {
  uint8_t byte;
  uint8_t first;
  uint8_t second;
};
constexpr Expanding_letter kExpandingLetters[] = {
    {0xC4, 'A', 'E'}, {0xE4, 'A', 'E'},  // Ä ä
    {0xD6, 'O', 'E'}, {0xF6, 'O', 'E'},  // Ö ö
    {0xDC, 'U', 'E'}, {0xFC, 'U', 'E'},  // Ü ü
    {0xDF, 'S', 'S'},                    // ß
};

struct Weight_tables {
  uint8_t main[256];
  uint8_t expansion[256];
};

constexpr Weight_tables make_weight_tables() {
  Weight_tables tables{};
  for (int byte = 0; byte < 256; ++byte) {
    tables.main[byte] = qn_collation_map_latin1_german2_ci[byte];
  }
  for (const Expanding_letter& letter : kExpandingLetters) {
    tables.main[letter.byte] = letter.first;
    tables.expansion[letter.byte] = letter.second;
  }
  return tables;
}

constexpr Weight_tables kWeights = make_weight_tables();

// LIKE bounds take the record's max_sort_code (247) as the largest character.
static_assert(*std::max_element(kWeights.main, kWeights.main + 256) == 0xF7);

// The weights of a text, one or two for each byte.
class Weight_stream {
 public:
  Weight_stream(const uint8_t* text, size_t length) : p_(text), end_(text + length) {}

  // The next weight; false when the stream has ended.
  bool next(uint8_t* weight) {
    if (owed_ != 0) {
      *weight = owed_;
      owed_ = 0;
      return true;
    }
    if (p_ == end_) return false;
    const uint8_t byte = *p_++;
    *weight = kWeights.main[byte];
    owed_ = kWeights.expansion[byte];
    return true;
  }
  bool ended() const { return p_ == end_ && owed_ == 0; }
  // The last letter's second weight is still to come.
  bool owes_second() const { return owed_ != 0; }
  const uint8_t* rest() const { return p_; }
  size_t rest_length() const { return static_cast<size_t>(end_ - p_); }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint8_t owed_ = 0;
};

}  // namespace

int qn_compare_german2(const CHARSET_INFO*, const uint8_t* a, size_t alen, const uint8_t* b,
                       size_t blen, bool b_is_prefix) {
  // After a shared prefix both streams stand at a letter's start with nothing owed.
  const size_t skip = qn_common_prefix_length(a, b, std::min(alen, blen));
  Weight_stream x(a + skip, alen - skip);
  Weight_stream y(b + skip, blen - skip);
  for (;;) {
    uint8_t wa = 0;
    uint8_t wb = 0;
    const bool more_a = x.next(&wa);
    const bool more_b = y.next(&wb);
    if (!more_a) return more_b ? -1 : 0;
    if (!more_b) return b_is_prefix ? 0 : 1;
    if (wa != wb) return wa - wb;
  }
}

int qn_compare_pad_german2(const CHARSET_INFO* cs, const uint8_t* a, size_t alen, const uint8_t* b,
                           size_t blen) {
  const size_t skip = qn_common_prefix_length(a, b, std::min(alen, blen));
  Weight_stream x(a + skip, alen - skip);
  Weight_stream y(b + skip, blen - skip);
  while (!x.ended() && !y.ended()) {
    uint8_t wa = 0;
    uint8_t wb = 0;
    x.next(&wa);
    y.next(&wb);
    if (wa != wb) return wa - wb;
  }
  if (x.owes_second()) return 1;
  if (y.owes_second()) return -1;
  // What is left of the longer text weighs as raw bytes against spaces, as in the _bin
  // collations.
  return qn_compare_pad_8bit_bin(cs, x.rest(), x.rest_length(), y.rest(), y.rest_length());
}

size_t qn_make_sort_key_german2(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nchars, const uint8_t* src, size_t srclen,
                                unsigned flags) {
  uint8_t* pos = dst;
  uint8_t* const end = dst + dstlen;
  const size_t count = std::min(static_cast<size_t>(nchars), srclen);
  size_t used = 0;
  for (; used < count && pos < end; ++used) {
    const uint8_t byte = src[used];
    *pos++ = kWeights.main[byte];
    if (kWeights.expansion[byte] != 0 && pos < end) *pos++ = kWeights.expansion[byte];
  }
  return qn_sort_key_pad(cs, dst, pos, end, nchars - used, flags);
}

void qn_hash_german2(const CHARSET_INFO* cs, const uint8_t* key, size_t length, uint64_t* nr1,
                     uint64_t* nr2) {
  length = qn_length_without_trailing_spaces_8bit(cs, reinterpret_cast<const char*>(key), length);
  uint64_t a1 = *nr1;
  uint64_t a2 = *nr2;
  for (size_t i = 0; i < length; ++i) {
    qn_hash_step(a1, a2, kWeights.main[key[i]]);
    if (kWeights.expansion[key[i]] != 0) qn_hash_step(a1, a2, kWeights.expansion[key[i]]);
  }
  *nr1 = a1;
  *nr2 = a2;
}

constinit const QN_COLLATION_OPS qn_collation_ops_latin1_german2_ci = {
    nullptr,
    nullptr,
    &qn_compare_german2,
    &qn_compare_pad_german2,
    &qn_make_sort_key_german2,
    &qn_sort_key_length_simple,
    &qn_like_bounds_simple,
    &qn_wildcmp_8bit,
    &qn_compare_nocase_cstr_8bit,
    &qn_find_substring_8bit,
    &qn_hash_german2,
    &qn_can_propagate_never,
};
