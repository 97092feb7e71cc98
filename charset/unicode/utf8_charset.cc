// The character-set operations of utf8mb3 and utf8mb4: codecs, lengths and case.
#include <algorithm>
#include <cstring>

#include "catalogue/charset_ops_tables.h"
#include "unicode/case_lookup.h"
#include "unicode/utf8_charset_ops.h"
#include "unicode/utf8_codec.h"

namespace {

using quarn::charset::case_entry;
using quarn::charset::utf8::Form;

// Measures, decodes, encodes and case-maps UTF-8 text in two forms that differ in the longest
// sequence they accept. The loops are templates on the form, and the qn_ functions bind them to
// mb3 or mb4 so that their addresses can fill the two tables at the end. A walk decodes one
// character, steps past it and ends at a length of zero or less; only the offset function goes on,
// one byte further. Case conversion looks each code point up in the record's case pages and
// encodes the result again. Nothing is kept between calls.
const uint8_t* as_bytes(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

// Returns the bytes of at most n leading characters. A text that simply ends before n characters
// is no error; a sequence that is invalid or cut by the end is. For the bytes 61 C3, n = 1 gives 1
// with error 0, and n = 2 gives 1 with error 1.
template <Form form>
size_t well_formed_length(const char* begin, const char* end, size_t n, int* error) {
  const uint8_t* p = as_bytes(begin);
  const uint8_t* const stop = as_bytes(end);
  *error = 0;
  for (; n > 0 && p < stop; --n) {
    uint32_t code = 0;
    const int length = quarn::charset::utf8::decode<form>(&code, p, stop);
    if (length <= 0) {
      *error = 1;
      break;
    }
    p += length;
  }
  return static_cast<size_t>(p - as_bytes(begin));
}

// The mapped code point of a character, or the character itself where the pages say nothing
// (utf8mb4 looks up only what lies within the pages).
uint64_t mapped(const QN_CASE_PAGES& pages, uint64_t code, bool upper) {
  const QN_CASE_ENTRY* entry = case_entry(pages, code);
  if (entry == nullptr) return code;
  return upper ? entry->upper : entry->lower;
}

// Source and destination must be the same buffer or not overlap at all, since only equal start
// pointers switch on the in-place limits.
template <Form form>
size_t convert_case(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst, size_t dstlen,
                    bool upper) {
  const uint8_t* p = as_bytes(src);
  const uint8_t* const end = p + srclen;
  auto* out = reinterpret_cast<uint8_t*>(dst);
  uint8_t* const out_end = out + dstlen;
  const bool in_place = dst == src;
  while (p < end) {
    uint32_t code = 0;
    const int length = quarn::charset::utf8::decode<form>(&code, p, end);
    if (length <= 0) break;
    // In place, a mapping may not run into the bytes that are still to be read; where it
    // would, the character stays as it is.
    uint8_t* const next = const_cast<uint8_t*>(p) + length;
    // In place, the room ends where the character just read ends. Earlier shrinking adds to it:
    // once a 3-byte character has become 2 bytes, a following 2-byte one has 3 bytes to write
    // into.
    uint8_t* const room_end = in_place ? std::min(next, out_end) : out_end;
    int written = quarn::charset::utf8::encode_unchecked<form>(
        mapped(*cs->unicode_case_info, code, upper), out, room_end);
    // A negative length means too little room, so the original bytes are kept. They fit because in
    // place the write position never passes the read position, and next <= out_end keeps them
    // within dstlen. The two ranges may overlap, hence memmove.
    if (written < 0 && in_place && next <= out_end) {
      std::memmove(out, p, static_cast<size_t>(length));
      written = length;
    }
    // Zero is a mapping beyond the form's encoding limit, negative a full destination. The encoder
    // checks the room before it writes, so the output ends on a whole character.
    if (written <= 0) break;
    out += written;
    p += length;
  }
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(dst));
}

// One buffer serves for reading and writing because the write position stays at or behind the read
// position, which also keeps the closing NUL from being overwritten before it is read. The new NUL
// goes at the write position, so shrunken text ends earlier than it did.
template <Form form>
size_t convert_case_cstr(const CHARSET_INFO* cs, char* text, bool upper) {
  uint8_t* out = reinterpret_cast<uint8_t*>(text);
  const uint8_t* p = out;
  while (*p != 0) {
    uint32_t code = 0;
    const int length = quarn::charset::utf8::decode<form, false>(&code, p, nullptr);
    if (length <= 0) break;
    int written = quarn::charset::utf8::encode_unchecked<form>(
        mapped(*cs->unicode_case_info, code, upper), out, const_cast<uint8_t*>(p) + length);
    if (written == 0) break;  // a mapping beyond the encoding form
    if (written < 0) {        // no room before the next unread byte: keep the character
      std::memmove(out, p, static_cast<size_t>(length));
      written = length;
    }
    out += written;
    p += length;
  }
  *out = 0;
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(text));
}

}  // namespace

// The caller's code is written only on success. Zero and negative lengths pass through unchanged,
// so an invalid sequence can be told from a cut one: E2 82 at the end of the text gives -103.
int qn_decode_char_utf8mb3(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                           const uint8_t* end) {
  uint32_t value = 0;
  const int length = quarn::charset::utf8::decode<Form::mb3>(&value, p, end);
  if (length > 0) *code = value;
  return length;
}

// Also takes four-byte sequences: F0 9F 98 80 gives U+1F600 and length 4, where the utf8mb3
// decoder answers 0.
int qn_decode_char_utf8mb4(const CHARSET_INFO*, uint64_t* code, const uint8_t* p,
                           const uint8_t* end) {
  uint32_t value = 0;
  const int length = quarn::charset::utf8::decode<Form::mb4>(&value, p, end);
  if (length > 0) *code = value;
  return length;
}

// Code points from 0x10000 up give 0, as they lie above this form's encoding limit.
int qn_encode_char_utf8mb3(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::utf8::encode<Form::mb3>(code, p, end);
}

int qn_encode_char_utf8mb4(const CHARSET_INFO*, uint64_t code, uint8_t* p, uint8_t* end) {
  return quarn::charset::utf8::encode<Form::mb4>(code, p, end);
}

size_t qn_well_formed_length_utf8mb3(const CHARSET_INFO*, const char* begin, const char* end,
                                     size_t n, int* error) {
  return well_formed_length<Form::mb3>(begin, end, n, error);
}

size_t qn_well_formed_length_utf8mb4(const CHARSET_INFO*, const char* begin, const char* end,
                                     size_t n, int* error) {
  return well_formed_length<Form::mb4>(begin, end, n, error);
}

size_t qn_char_offset_utf8mb4(const CHARSET_INFO*, const char* begin, const char* end, size_t n) {
  const uint8_t* const start = as_bytes(begin);
  const uint8_t* p = start;
  const uint8_t* const stop = as_bytes(end);
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  // Eight bytes without a high bit are eight characters, so p and n move together. Both bounds
  // matter: one stops the skip from passing the nth character, the other from reading beyond the
  // text.
  while (n >= 8 && stop - p >= 8) {
    uint64_t word = 0;
    // The copy allows p at any alignment, and the mask gives the same answer in either byte order.
    std::memcpy(&word, p, sizeof word);
    if ((word & kHighBits) != 0) break;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n) {
    // The result exceeds the text's length, so it cannot be taken for a real offset: three ASCII
    // bytes give 3 for n = 3 but 5 for n = 4.
    if (p >= stop) return static_cast<size_t>(stop - start) + 2;
    uint32_t code = 0;
    const int length = quarn::charset::utf8::decode<Form::mb4>(&code, p, stop);
    // An undecodable byte counts as one character, which keeps the loop moving.
    p += length > 0 ? length : 1;
  }
  return static_cast<size_t>(p - start);
}

size_t qn_upcase_cstr_utf8mb3(const CHARSET_INFO* cs, char* text) {
  return convert_case_cstr<Form::mb3>(cs, text, true);
}

size_t qn_downcase_cstr_utf8mb3(const CHARSET_INFO* cs, char* text) {
  return convert_case_cstr<Form::mb3>(cs, text, false);
}

size_t qn_upcase_cstr_utf8mb4(const CHARSET_INFO* cs, char* text) {
  return convert_case_cstr<Form::mb4>(cs, text, true);
}

size_t qn_downcase_cstr_utf8mb4(const CHARSET_INFO* cs, char* text) {
  return convert_case_cstr<Form::mb4>(cs, text, false);
}

size_t qn_upcase_utf8mb3(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen) {
  return convert_case<Form::mb3>(cs, src, srclen, dst, dstlen, true);
}

size_t qn_downcase_utf8mb3(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return convert_case<Form::mb3>(cs, src, srclen, dst, dstlen, false);
}

size_t qn_upcase_utf8mb4(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                         size_t dstlen) {
  return convert_case<Form::mb4>(cs, src, srclen, dst, dstlen, true);
}

size_t qn_downcase_utf8mb4(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return convert_case<Form::mb4>(cs, src, srclen, dst, dstlen, false);
}

// constinit makes the compiler reject a table that needs run-time initialization, so static
// initializers elsewhere can rely on both.
constinit const QN_CHARSET_OPS qn_charset_ops_utf8mb3 = utf8mb3_charset_ops();
constinit const QN_CHARSET_OPS qn_charset_ops_utf8mb4 = utf8mb4_charset_ops();
