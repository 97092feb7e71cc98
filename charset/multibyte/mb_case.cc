// Case conversion of multibyte texts: single bytes through the record's byte maps, multibyte
// characters through its case pages.
#include <cstring>

#include "multibyte/cjk_case_pages.h"
#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"

namespace {

using quarn::charset::cjk_case_entry;
using quarn::charset::mb_char_length;
using quarn::charset::native_code_length;
using quarn::charset::put_native_code;

enum class Case { upper, lower };

const uint8_t* byte_map(const CHARSET_INFO* cs, Case to) {
  return to == Case::upper ? cs->upper_map : cs->lower_map;
}

// The mapped native code of the multibyte character at p, or 0 when it has none.
uint32_t mapped_code(const CHARSET_INFO* cs, const uint8_t* p, unsigned length, Case to) {
  // A record without case pages gives no entry either, so its multibyte characters stay as they
  // are.
  const QN_CASE_ENTRY* entry = cjk_case_entry(cs, p, length);
  if (entry == nullptr) return 0;
  return to == Case::upper ? entry->upper : entry->lower;
}

// Maps only the single bytes of a NUL-terminated text and leaves multibyte characters unchanged,
// unlike the two functions below. The length therefore stays the same and is returned.
size_t case_cstr(const CHARSET_INFO* cs, char* text, Case to) {
  const uint8_t* map = byte_map(cs, to);
  char* p = text;
  while (*p != '\0') {
    // The recognisers stop at the first byte that does not fit, so the NUL ends the character.
    if (const unsigned length = mb_char_length(cs, p, p + cs->max_char_bytes); length != 0) {
      // The whole character is skipped because in some charsets a trailing byte has the value of
      // an ASCII letter, and mapping it would turn the character into another one.
      p += length;
    } else {
      *p = static_cast<char>(map[static_cast<uint8_t>(*p)]);
      ++p;
    }
  }
  return static_cast<size_t>(p - text);
}

// Maps single bytes and multibyte characters without moving anything, so the returned length is
// the one passed in.
size_t case_in_place(const CHARSET_INFO* cs, char* text, size_t length, Case to) {
  const uint8_t* map = byte_map(cs, to);
  char* const end = text + length;
  for (char* p = text; p < end;) {
    const unsigned char_length = mb_char_length(cs, p, end);
    // A bad or cut-off sequence also has length 0: its first byte goes through the byte map and
    // the walk resumes at the next byte.
    if (char_length == 0) {
      *p = static_cast<char>(map[static_cast<uint8_t>(*p)]);
      ++p;
      continue;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(p);
    // A code of another length cannot be written in place; such a character stays.
    const uint32_t code = mapped_code(cs, bytes, char_length, to);
    if (code != 0 && native_code_length(code) == char_length) put_native_code(code, bytes);
    p += char_length;
  }
  return length;
}

// Converts into dst, where a character may take more or fewer bytes than in src, and returns the
// bytes written. It stops at the first character that does not fit, so the result may cover only
// part of src.
size_t case_copy(const CHARSET_INFO* cs, const char* src, size_t srclen, char* dst, size_t dstlen,
                 Case to) {
  const uint8_t* map = byte_map(cs, to);
  const char* const src_end = src + srclen;
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  uint8_t* const out_end = out + dstlen;
  for (const char* p = src; p < src_end;) {
    const unsigned char_length = mb_char_length(cs, p, src_end);
    if (char_length == 0) {
      if (out == out_end) break;
      *out++ = map[static_cast<uint8_t>(*p++)];
      continue;
    }
    const uint32_t code = mapped_code(cs, reinterpret_cast<const uint8_t*>(p), char_length, to);
    const unsigned out_length = code != 0 ? native_code_length(code) : char_length;
    // Checked before writing so that no character is split: with 5 bytes of room and two
    // characters of 3 bytes each, the first is written, 2 bytes remain and 3 is returned.
    if (static_cast<size_t>(out_end - out) < out_length) break;
    if (code != 0) {
      put_native_code(code, out);
    } else {
      std::memmove(out, p, char_length);  // dst may be src
    }
    // The two positions advance separately, since a two-byte character may map to a three-byte
    // code.
    out += out_length;
    p += char_length;
  }
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(dst));
}

}  // namespace

size_t qn_upcase_cstr_mb(const CHARSET_INFO* cs, char* text) {
  return case_cstr(cs, text, Case::upper);
}

size_t qn_downcase_cstr_mb(const CHARSET_INFO* cs, char* text) {
  return case_cstr(cs, text, Case::lower);
}

// The result is left in src; the destination arguments are ignored, and characters whose mapping
// has another length keep their case.
size_t qn_upcase_mb(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_in_place(cs, src, srclen, Case::upper);
}

size_t qn_downcase_mb(const CHARSET_INFO* cs, char* src, size_t srclen, char*, size_t) {
  return case_in_place(cs, src, srclen, Case::lower);
}

// Unlike qn_upcase_mb, this writes to dst and applies mappings that change a character's length,
// so callers must use the returned length instead of srclen.
size_t qn_upcase_mb_varlen(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                           size_t dstlen) {
  return case_copy(cs, src, srclen, dst, dstlen, Case::upper);
}

size_t qn_downcase_mb_varlen(const CHARSET_INFO* cs, char* src, size_t srclen, char* dst,
                             size_t dstlen) {
  return case_copy(cs, src, srclen, dst, dstlen, Case::lower);
}
