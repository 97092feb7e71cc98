#include "qn_charset_conv.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "records/charset_state.h"

namespace {

constexpr uint64_t kReplacement = '?';

bool copies_ascii_as_is(const CHARSET_INFO& cs) {
  return (quarn::charset::state_bits(cs) & CS_STATE_NOT_ASCII) == 0;
}

// Length of the leading run of bytes below 0x80 in [text, text + length).
std::size_t ascii_prefix(const uint8_t* text, std::size_t length) {
  std::size_t offset = 0;
  for (; offset + 8 <= length; offset += 8) {
    uint64_t word;
    std::memcpy(&word, text + offset, sizeof word);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (offset < length && text[offset] < 0x80) ++offset;
  return offset;
}

// Whether a decode answer is a character of n bytes that cannot be converted (0: invalid,
// -1 to -100: well-formed but unmapped), as opposed to the end of the input.
bool is_undecodable(int answer) { return answer <= 0 && answer >= -100; }

bool same_code(uint64_t code, int character) {
  return character >= 0 && code == static_cast<uint64_t>(character);
}

}  // namespace

extern "C" {

size_t qn_convert(char* dst, size_t dst_length, const CHARSET_INFO* to, const char* src,
                  size_t src_length, const CHARSET_INFO* from, unsigned* errors) {
  auto* out = reinterpret_cast<uint8_t*>(dst);
  uint8_t* const out_end = out + dst_length;
  auto* in = reinterpret_cast<const uint8_t*>(src);
  const uint8_t* const in_end = in + src_length;
  unsigned replaced = 0;

  if (copies_ascii_as_is(*to) && copies_ascii_as_is(*from)) {
    const std::size_t span = std::min(src_length, dst_length);
    const std::size_t ascii = ascii_prefix(in, span);
    std::memcpy(out, in, ascii);
    out += ascii;
    in += ascii;
    if (ascii == span) {
      *errors = 0;
      return ascii;
    }
  }

  const auto decode = from->charset_ops->decode_char;
  const auto encode = to->charset_ops->encode_char;
  while (true) {
    uint64_t code;
    bool replacing = false;
    const int used = decode(from, &code, in, in_end);
    if (used > 0) {
      in += used;
    } else if (is_undecodable(used)) {
      // An invalid sequence is skipped byte by byte; an unmapped one as a whole.
      const std::size_t skip = used == 0 ? 1 : static_cast<std::size_t>(-used);
      in += std::min<std::size_t>(skip, static_cast<std::size_t>(in_end - in));
      code = kReplacement;
      replacing = true;
    } else {
      break;  // the input ends, or its last character is cut
    }

    int written = encode(to, code, out, out_end);
    if (written == 0 && code != kReplacement) {
      code = kReplacement;
      replacing = true;
      written = encode(to, code, out, out_end);
    }
    if (written <= 0) break;  // the target is full, or cannot even hold '?'
    out += written;
    // Counted once the replacement is in the target, so that a stop at a full target leaves
    // the number of '?' actually written.
    if (replacing) ++replaced;
  }
  *errors = replaced;
  return static_cast<size_t>(out - reinterpret_cast<uint8_t*>(dst));
}

unsigned qn_string_repertoire(const CHARSET_INFO* cs, const char* text, size_t length) {
  auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* const end = p + length;
  if (cs->min_char_bytes == 1) {
    return ascii_prefix(p, length) == length ? REPERTOIRE_ASCII : REPERTOIRE_UNICODE;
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
