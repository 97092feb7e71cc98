#include "qn_charset_conv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "records/charset_state.h"
#include "single_byte/charset_8bit.h"
#include "tables/code_tables_8bit.h"
#include "unicode/shared_prefix.h"
#include "unicode/utf8_codec.h"
#include "unicode/utf8_ops.h"

namespace {

namespace utf8 = quarn::charset::utf8;
using quarn::charset::utf8::Form;

constexpr uint64_t kReplacement = '?';

bool copies_ascii_as_is(const CHARSET_INFO& cs) {
  return (quarn::charset::state_bits(cs) & CS_STATE_NOT_ASCII) == 0;
}

// Whether a decode answer is a character of n bytes that cannot be converted (0: invalid,
// -1 to -100: well-formed but unmapped), as opposed to the end of the input.
bool is_undecodable(int answer) { return answer <= 0 && answer >= -100; }

bool same_code(uint64_t code, int character) {
  return character >= 0 && code == static_cast<uint64_t>(character);
}

// The codecs of the conversion loop: the record's slot through its table, or inline where
// the record's slot is known to be one of these (the same answers, without a call).
struct Slot_decoder {
  decltype(QN_CHARSET_OPS::decode_char) slot;
  const CHARSET_INFO* cs;
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    return slot(cs, code, p, end);
  }
};

struct Slot_encoder {
  decltype(QN_CHARSET_OPS::encode_char) slot;
  const CHARSET_INFO* cs;
  int operator()(uint64_t code, uint8_t* p, uint8_t* end) const { return slot(cs, code, p, end); }
};

template <Form form>
struct Utf8_decoder {
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    uint32_t value = 0;
    const int length = utf8::decode<form>(&value, p, end);
    if (length > 0) *code = value;
    return length;
  }
};

template <Form form>
struct Utf8_encoder {
  int operator()(uint64_t code, uint8_t* p, uint8_t* end) const {
    return utf8::encode<form>(code, p, end);
  }
};

struct Latin1_encoder {
  int operator()(uint64_t code, uint8_t* p, uint8_t* end) const {
    return qn_encode_by_pages(qn_encode_pages_latin1, code, p, end);
  }
};

// qn_decode_char_8bit, or with every byte mapped that of latin1.
template <bool every_byte_mapped>
struct Table_decoder {
  const uint16_t* table;
  int operator()(uint64_t* code, const uint8_t* p, const uint8_t* end) const {
    if (p >= end) return QN_CS_NO_BYTES_LEFT;
    *code = table[*p];
    return every_byte_mapped || *code != 0 || *p == 0 ? 1 : QN_CS_UNMAPPED(1);
  }
};

// The UTF-8 bytes of each byte of an 8-bit table, four written at a time; length 0 where the
// general loop must decide (a code point utf8mb4 does not take).
struct Utf8_of_bytes {
  struct Entry {
    uint8_t bytes[4];
    uint32_t length;
  };
  Entry entries[256];

  explicit Utf8_of_bytes(const uint16_t* table) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      Entry& e = entries[byte];
      const int written = utf8::encode<Form::mb4>(table[byte], e.bytes, e.bytes + 4);
      e.length = written > 0 ? static_cast<uint32_t>(written) : 0;
    }
  }
};

const Utf8_of_bytes& latin1_as_utf8() {
  static const Utf8_of_bytes table(qn_unicode_map_latin1);
  return table;
}

struct Conversion {
  const uint8_t* in;
  const uint8_t* in_end;
  uint8_t* out;
  uint8_t* out_end;
  bool ascii_as_is;  // both sides write ASCII as the bytes themselves
  unsigned replaced = 0;
};

template <typename Decoder, typename Encoder>
void convert_characters(const Decoder& decode, const Encoder& encode, Conversion& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  unsigned replaced = 0;
  while (true) {
    if (c.ascii_as_is && in < c.in_end && *in < 0x80 && out < c.out_end) {
      *out++ = *in++;
      continue;
    }
    uint64_t code;
    bool replacing = false;
    const int used = decode(&code, in, c.in_end);
    if (used > 0) {
      in += used;
    } else if (is_undecodable(used)) {
      // An invalid sequence is skipped byte by byte; an unmapped one as a whole.
      const std::size_t skip = used == 0 ? 1 : static_cast<std::size_t>(-used);
      in += std::min<std::size_t>(skip, static_cast<std::size_t>(c.in_end - in));
      code = kReplacement;
      replacing = true;
    } else {
      break;  // the input ends, or its last character is cut
    }

    int written = encode(code, out, c.out_end);
    if (written == 0 && code != kReplacement) {
      code = kReplacement;
      replacing = true;
      written = encode(code, out, c.out_end);
    }
    if (written <= 0) break;  // the target is full, or cannot even hold '?'
    out += written;
    // Counted once the replacement is in the target, so that a stop at a full target leaves
    // the number of '?' actually written.
    if (replacing) ++replaced;
  }
  c.in = in;
  c.out = out;
  c.replaced = replaced;
}

// While four bytes of room are left, each byte's UTF-8 without a branch on its length; the
// general loop goes on from where this stops.
void convert_by_table(const Utf8_of_bytes& table, Conversion& c) {
  const uint8_t* in = c.in;
  uint8_t* out = c.out;
  while (in < c.in_end && c.out_end - out >= 4) {
    const Utf8_of_bytes::Entry& e = table.entries[*in];
    if (e.length == 0) break;
    std::memcpy(out, e.bytes, 4);
    out += e.length;
    ++in;
  }
  c.in = in;
  c.out = out;
}

template <typename Decoder>
void convert_to(const CHARSET_INFO& to, const Decoder& decode, Conversion& c) {
  const auto encode = to.charset_ops->encode_char;
  if (encode == &qn_encode_char_utf8mb4) {
    convert_characters(decode, Utf8_encoder<Form::mb4>{}, c);
  } else if (encode == &qn_encode_char_utf8mb3) {
    convert_characters(decode, Utf8_encoder<Form::mb3>{}, c);
  } else if (encode == &qn_encode_char_latin1) {
    convert_characters(decode, Latin1_encoder{}, c);
  } else {
    convert_characters(decode, Slot_encoder{encode, &to}, c);
  }
}

void convert(const CHARSET_INFO& from, const CHARSET_INFO& to, Conversion& c) {
  const auto decode = from.charset_ops->decode_char;
  if (decode == &qn_decode_char_utf8mb4) {
    convert_to(to, Utf8_decoder<Form::mb4>{}, c);
  } else if (decode == &qn_decode_char_utf8mb3) {
    convert_to(to, Utf8_decoder<Form::mb3>{}, c);
  } else if (decode == &qn_decode_char_8bit) {
    convert_to(to, Table_decoder<false>{from.unicode_map}, c);
  } else if (decode == &qn_decode_char_latin1) {
    if (to.charset_ops->encode_char == &qn_encode_char_utf8mb4) {
      convert_by_table(latin1_as_utf8(), c);
    }
    convert_to(to, Table_decoder<true>{qn_unicode_map_latin1}, c);
  } else {
    convert_to(to, Slot_decoder{decode, &from}, c);
  }
}

}  // namespace

extern "C" {

size_t qn_convert(char* dst, size_t dst_length, const CHARSET_INFO* to, const char* src,
                  size_t src_length, const CHARSET_INFO* from, unsigned* errors) {
  auto* const start = reinterpret_cast<uint8_t*>(dst);
  Conversion c{reinterpret_cast<const uint8_t*>(src), reinterpret_cast<const uint8_t*>(src) + src_length,
               start, start + dst_length, copies_ascii_as_is(*to) && copies_ascii_as_is(*from)};

  if (c.ascii_as_is) {
    const std::size_t span = std::min(src_length, dst_length);
    const std::size_t ascii = quarn::charset::ascii_prefix(c.in, span);
    std::memcpy(c.out, c.in, ascii);
    c.out += ascii;
    c.in += ascii;
    if (ascii == span) {
      *errors = 0;
      return ascii;
    }
  }
  convert(*from, *to, c);
  *errors = c.replaced;
  return static_cast<size_t>(c.out - start);
}

unsigned qn_string_repertoire(const CHARSET_INFO* cs, const char* text, size_t length) {
  auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* const end = p + length;
  if (cs->min_char_bytes == 1) {
    return quarn::charset::ascii_prefix(p, length) == length ? REPERTOIRE_ASCII : REPERTOIRE_UNICODE;
  }
  while (p < end) {
    uint64_t code;
    const int used = cs->charset_ops->decode_char(cs, &code, p, end);
    if (used <= 0) break;
    if (code > 0x7F) return REPERTOIRE_UNICODE;
    p += used;
  }
  return REPERTOIRE_ASCII;
}

unsigned qn_charset_repertoire(const CHARSET_INFO* cs) {
  return (quarn::charset::state_bits(*cs) & CS_STATE_ASCII_ONLY) != 0 ? REPERTOIRE_ASCII
                                                                      : REPERTOIRE_UNICODE;
}

unsigned qn_mbcharlen_ptr(const CHARSET_INFO* cs, const char* p, const char* end) {
  if (p >= end) return 0;
  const auto first = static_cast<unsigned char>(p[0]);
  const unsigned length = cs->charset_ops->mbcharlen(cs, first);
  if (length == 0 && cs->max_char_length_bytes == 2 && end - p >= 2) {
    return cs->charset_ops->mbcharlen(cs, first * 256u + static_cast<unsigned char>(p[1]));
  }
  return length;
}

bool qn_is_prefixidx_cand(const CHARSET_INFO* cs, const char* pattern, const char* pattern_end,
                          int escape, int many, size_t* prefix_chars) {
  auto* p = reinterpret_cast<const uint8_t*>(pattern);
  auto* const end = reinterpret_cast<const uint8_t*>(pattern_end);
  const auto decode = cs->charset_ops->decode_char;
  *prefix_chars = 0;

  // The literal prefix, up to the first unescaped `many`. A failed decode decides the whole
  // test: a cut character (negative) still leaves a usable prefix, an invalid one (0) not.
  uint64_t code;
  while (true) {
    if (p >= end) return true;
    const int used = decode(cs, &code, p, end);
    if (used <= 0) return used < 0;
    p += used;
    if (same_code(code, many)) break;
    if (same_code(code, escape)) {
      const int escaped = decode(cs, &code, p, end);
      if (escaped == 0) return false;
      ++*prefix_chars;
      if (escaped < 0) return true;
      p += escaped;
      continue;
    }
    ++*prefix_chars;
  }

  // Only further `many` wildcards may follow.
  while (p < end) {
    const int used = decode(cs, &code, p, end);
    if (used <= 0) return used < 0;
    if (!same_code(code, many)) return false;
    p += used;
  }
  return true;
}

}  // extern "C"
