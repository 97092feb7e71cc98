// The sort keys of the Unicode general and _bin collations.
#include <algorithm>
#include <cstring>

#include "qn_sort_key.h"
#include "records/charset_state.h"
#include "unicode/case_lookup.h"
#include "unicode/unicode_engines.h"
#include "unicode/utf8_codec.h"
#include "unicode/utf8_ops.h"

namespace {

// Decoding through the record's slot.
struct Slot_decoder {
  const CHARSET_INFO* cs;
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    return cs->charset_ops->decode_char(cs, code, p, end);
  }
};

// utf8mb3 decoded inline, without the call through the table.
struct Utf8mb3_decoder {
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    uint32_t value = 0;
    const int length =
        quarn::charset::utf8::decode<quarn::charset::utf8::Form::mb3>(&value, p, end);
    // The codec writes 32 bits, hence the local value; the caller's code changes only when a
    // character was decoded.
    if (length > 0) *code = value;
    return length;
  }
};

// Fills [p, end) with a repeated pattern that starts at its first byte; returns end.
template <size_t size>
uint8_t* fill_pattern(uint8_t* p, uint8_t* end, const uint8_t (&pattern)[size]) {
  // Sixteen whole repeats, so each copied block ends where the pattern ends and the next starts
  // again at its first byte.
  uint8_t block[16 * size];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = pattern[i % size];
  while (static_cast<size_t>(end - p) >= sizeof block) {
    std::memcpy(p, block, sizeof block);
    p += sizeof block;
  }
  // Less than a block remains, and the cut may fall inside the pattern: four bytes of the
  // three-byte one become 00 00 20 00.
  std::memcpy(p, block, static_cast<size_t>(end - p));
  return end;
}

constexpr uint8_t kSpaceWeight[] = {0x00, 0x20};
constexpr uint8_t kSpaceCode[] = {0x00, 0x00, 0x20};

template <typename Decoder>
size_t two_byte_key(const CHARSET_INFO* cs, const Decoder& decode, uint8_t* dst, size_t dstlen,
                    size_t wanted, const uint8_t* src, size_t srclen, unsigned flags) {
  const uint8_t* p = src;
  const uint8_t* const end = src + srclen;
  uint8_t* out = dst;
  uint8_t* const dst_end = dst + dstlen;
  // Needed for binary records too, as the odd last byte is checked against the largest code point,
  // so the record must have case pages.
  const QN_CASE_PAGES& pages = *cs->unicode_case_info;
  const bool binary = (quarn::charset::state_bits(*cs) & CS_STATE_BINARY) != 0;
  const bool lower = quarn::charset::weighs_lower(*cs);
  const auto weight = [&](uint64_t code) {
    return binary ? code : quarn::charset::general_weight(pages, code, lower);
  };
  // The loop counts whole pairs that fit, while wanted keeps the weights still owed. With 5 bytes
  // and 4 weights wanted it runs at most twice, leaving 2 owed and one byte free.
  for (size_t n = std::min(wanted, dstlen / 2); n > 0; --n, --wanted) {
    uint64_t code = 0;
    const int length = decode(&code, p, end);
    // Leaves before wanted is reduced, so the unread character's weight is paid for in padding and
    // nothing after it is read.
    if (length <= 0) break;
    const uint64_t w = weight(code);
    *out++ = static_cast<uint8_t>(w >> 8);
    *out++ = static_cast<uint8_t>(w);
    p += length;
  }
  // Reached only with an odd dstlen after every whole pair was written. If no character decodes,
  // the byte stays free and the fill below sets it to 00.
  if (wanted > 0 && dst_end - out == 1) {
    uint64_t code = 0;
    if (decode(&code, p, end) > 0) {
      *out++ = code > pages.largest ? 0xFF : static_cast<uint8_t>(weight(code) >> 8);
    }
  }
  if (out < dst_end && wanted > 0) {
    // For "ab" with 5 weights wanted and 20 bytes, 4 bytes are written above and 3 * 2 = 6 here,
    // so the key is 10 bytes, or 20 with the pad flag.
    const size_t owed = std::min(2 * wanted, static_cast<size_t>(dst_end - out));
    out = fill_pattern(out, out + owed, kSpaceWeight);
  }
  if ((flags & qn_sort_key_pad_flag) != 0 && out < dst_end) {
    out = fill_pattern(out, dst_end, kSpaceWeight);
  }
  return static_cast<size_t>(out - dst);
}

}  // namespace

size_t qn_make_sort_key_unicode(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                unsigned nweights, const uint8_t* src, size_t srclen,
                                unsigned flags) {
  // The first test only avoids the call through the slot. The second changes the key: '@ffff' in
  // the filename charset gives five weights, one per byte, and not the single one its own codec
  // would give, which keeps keys in step with the comparison.
  if (cs->charset_ops->decode_char == &qn_decode_char_utf8mb3 ||
      cs->collation_ops->compare == &qn_compare_utf8mb3_general) {
    return two_byte_key(cs, Utf8mb3_decoder{}, dst, dstlen, nweights, src, srclen, flags);
  }
  return two_byte_key(cs, Slot_decoder{cs}, dst, dstlen, nweights, src, srclen, flags);
}

size_t qn_make_sort_key_unicode_full_bin(const CHARSET_INFO* cs, uint8_t* dst, size_t dstlen,
                                         unsigned nweights, const uint8_t* src, size_t srclen,
                                         unsigned flags) {
  const uint8_t* p = src;
  const uint8_t* const end = src + srclen;
  uint8_t* out = dst;
  uint8_t* const dst_end = dst + dstlen;
  size_t wanted = nweights;
  for (; out < dst_end && wanted > 0; --wanted) {
    uint64_t code = 0;
    const int length = cs->charset_ops->decode_char(cs, &code, p, end);
    if (length <= 0) break;
    const uint8_t bytes[] = {static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 8),
                             static_cast<uint8_t>(code)};
    // The last character may be cut to its leading bytes: in 4 bytes, the second character leaves
    // only its highest one.
    const size_t kept = std::min(sizeof bytes, static_cast<size_t>(dst_end - out));
    std::memcpy(out, bytes, kept);
    out += kept;
    p += length;
  }
  // Filling to the end covers the owed weights as well, since both use the same pattern; without
  // the flag only those are written.
  if ((flags & qn_sort_key_pad_flag) != 0) {
    out = fill_pattern(out, dst_end, kSpaceCode);
  } else if (wanted > 0 && out < dst_end) {
    const size_t owed = std::min(3 * wanted, static_cast<size_t>(dst_end - out));
    out = fill_pattern(out, out + owed, kSpaceCode);
  }
  return static_cast<size_t>(out - dst);
}

size_t qn_sort_key_length_unicode_full_bin(const CHARSET_INFO* cs, size_t length) {
  // The division comes first and drops its remainder: at 4 bytes per character, 5 bytes give 8 / 4
  // = 2 characters and a 6-byte key.
  return (length + 3) / cs->max_char_bytes * 3;
}
