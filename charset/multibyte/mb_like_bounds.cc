// The smallest and largest texts that a LIKE pattern's fixed prefix can match, for multibyte
// and Unicode collations.
//
// A prefix never ends inside a multibyte character or inside a contraction of the record's
// Unicode collation data: a pair that makes a contraction goes into the bounds whole or not at
// all, and the fixed prefix ends before a contraction that the text after it may continue
// (multibyte/like_contraction_cut.h).
#include <cstring>

#include "multibyte/like_contraction_cut.h"
#include "multibyte/mb_char.h"
#include "multibyte/mb_ops.h"
#include "records/charset_state.h"
#include "uca/uca_data.h"

namespace {

using quarn::charset::as_bytes;
using quarn::charset::char_step;
using quarn::charset::Prefix_tail;
using quarn::charset::state_bits;

// The record's Unicode collation data when it has contractions, else NULL.
const QN_UCA_DATA* contraction_data(const CHARSET_INFO* cs) {
  const QN_UCA_DATA* uca = cs->uca_data;
  return uca != nullptr && uca->contraction_flags != nullptr && uca->contractions != nullptr
             ? uca
             : nullptr;
}

bool contraction_pair(const QN_UCA_DATA* uca, uint64_t first, uint64_t second) {
  if (!qn_uca_contraction_flag(uca, second, QN_CNT_LAST)) return false;
  return qn_uca_pair_contraction(uca->contractions, first, second) != nullptr;
}

// Fills [out, end) with copies of the record's largest character, then spaces where a whole
// one no longer fits.
void fill_with_largest(const CHARSET_INFO* cs, char* out, char* end) {
  const uint64_t code = cs->max_sort_code;
  uint8_t bytes[8];
  int length = 0;
  if ((state_bits(*cs) & CS_STATE_UNICODE) != 0) {
    length = cs->charset_ops->encode_char(cs, code, bytes, bytes + sizeof bytes);
  } else if (code <= 0xFF) {
    std::memset(out, static_cast<int>(code), static_cast<size_t>(end - out));
    return;
  } else {
    length = code <= 0xFFFF ? 2 : 4;
    for (int i = 0; i < length; ++i) bytes[i] = code >> (8 * (length - 1 - i)) & 0xFF;
  }
  if (length > 0) {  // else the record's largest code does not encode: spaces only
    while (end - out >= length) {
      std::memcpy(out, bytes, static_cast<size_t>(length));
      out += length;
    }
  }
  std::memset(out, ' ', static_cast<size_t>(end - out));
}

struct Bounds {
  char* min_begin;
  char* min;
  char* min_end;
  char* max;
  char* max_end;
};

// The bounds of a pattern whose fixed prefix ends in a wildcard.
void fill_open_bounds(const CHARSET_INFO* cs, const Bounds& b, size_t result_length,
                      size_t* min_length, size_t* max_length) {
  const size_t rest = static_cast<size_t>(b.min_end - b.min);
  // Under PAD SPACE, binary collations too, a text with a character below the space after the
  // prefix sorts below the bare prefix: only NO PAD keeps the minimum to the prefix.
  if (cs->pad_mode == QN_NO_PAD) {
    *min_length = static_cast<size_t>(b.min - b.min_begin);
    std::memset(b.min, ' ', rest);
  } else {
    *min_length = result_length;
    std::memset(b.min, static_cast<int>(cs->min_sort_code & 0xFF), rest);
  }
  *max_length = result_length;
  fill_with_largest(cs, b.max, b.max_end);
}

// The code point of the character of length bytes at p (a single byte stands for itself).
uint64_t code_at(const CHARSET_INFO* cs, const char* p, const char* end, unsigned length) {
  uint64_t code = static_cast<uint8_t>(*p);
  if (length > 1) cs->charset_ops->decode_char(cs, &code, as_bytes(p), as_bytes(end));
  return code;
}

// Where the fixed prefix must end before a contraction that may go on past it (see
// multibyte/like_contraction_cut.h); NULL when the prefix may run to its wildcard.
const char* contraction_cut_mb(const CHARSET_INFO* cs, const QN_UCA_DATA* uca, const char* p,
                               const char* end, char escape, char one, char many) {
  Prefix_tail<const char*> tail;
  while (p != end) {
    const char* const start = p;
    if (*p == escape && p + 1 != end) {
      ++p;
    } else if (*p == one || *p == many) {
      return tail.cut(uca);
    }
    const unsigned length = char_step(cs, p, end);
    tail.push(code_at(cs, p, end, length), start);
    p += length;
  }
  return nullptr;  // no wildcard: texts that match are the pattern itself
}

}  // namespace

bool qn_like_bounds_mb(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                       char one, char many, size_t result_length, char* min, char* max,
                       size_t* min_length, size_t* max_length) {
  const char* p = pattern;
  const char* const end = pattern + length;
  Bounds b{min, min, min + result_length, max, max + result_length};
  const QN_UCA_DATA* uca = contraction_data(cs);
  const char* const cut =
      uca != nullptr ? contraction_cut_mb(cs, uca, pattern, end, escape, one, many) : nullptr;
  auto copy_bytes = [&b, &p](unsigned n) {
    for (unsigned i = 0; i < n; ++i) *b.min++ = *b.max++ = *p++;
  };
  auto open_bounds = [&] {
    fill_open_bounds(cs, b, result_length, min_length, max_length);
    return false;
  };

  for (size_t budget = result_length / cs->max_char_bytes; p != end && b.min != b.min_end && budget;
       --budget) {
    if (cut != nullptr && p >= cut) return open_bounds();
    if (*p == escape && p + 1 != end) {
      ++p;  // the next character is a literal
    } else if (*p == one || *p == many) {
      return open_bounds();
    }
    const unsigned char_length = char_step(cs, p, end);
    const char* const next = p + char_length;
    if (uca != nullptr && next != end &&
        qn_uca_contraction_flag(uca, code_at(cs, p, end, char_length), QN_CNT_FIRST)) {
      if (*next == one || *next == many) return open_bounds();
      const unsigned next_length = char_step(cs, next, end);
      if (contraction_pair(uca, code_at(cs, p, end, char_length),
                           code_at(cs, next, end, next_length))) {
        // The pair goes into the bounds whole, or the prefix ends before it.
        if (budget == 1 || static_cast<size_t>(b.min_end - b.min) < char_length + next_length) {
          return open_bounds();
        }
        copy_bytes(char_length);
        --budget;
        copy_bytes(next_length);
        continue;
      }
    }
    if (static_cast<size_t>(b.min_end - b.min) < char_length) break;
    copy_bytes(char_length);
  }
  *min_length = *max_length = static_cast<size_t>(b.min - min);
  std::memset(b.min, ' ', static_cast<size_t>(b.min_end - b.min));
  std::memset(b.max, ' ', static_cast<size_t>(b.max_end - b.max));
  return false;
}

namespace {

// The output side of the code-point form: characters are encoded into both bounds.
class Code_point_bounds {
 public:
  Code_point_bounds(const CHARSET_INFO* cs, char* min, char* max, size_t result_length)
      : cs_(cs),
        min_(reinterpret_cast<uint8_t*>(min)),
        max_(reinterpret_cast<uint8_t*>(max)),
        min_begin_(min_),
        max_begin_(max_),
        min_end_(min_ + result_length),
        max_end_(max_ + result_length) {}

  // False when either bound has no room left for it.
  [[nodiscard]] bool put(uint64_t min_code, uint64_t max_code) {
    return put_one(min_code, min_, min_end_) && put_one(max_code, max_, max_end_);
  }

  [[nodiscard]] size_t min_written() const { return static_cast<size_t>(min_ - min_begin_); }
  [[nodiscard]] size_t max_written() const { return static_cast<size_t>(max_ - max_begin_); }

  // Fills both bounds up: min_sort_code and max_sort_code over whole characters, 0x00 over the
  // bytes that do not make a whole character.
  void pad(size_t result_length) {
    const size_t odd = result_length % (cs_->min_char_bytes != 0 ? cs_->min_char_bytes : 1);
    fill(min_, min_end_ - odd, cs_->min_sort_code);
    fill_largest(max_, max_end_ - odd);
    std::memset(min_end_ - odd, 0, odd);
    std::memset(max_end_ - odd, 0, odd);
  }

 private:
  bool put_one(uint64_t code, uint8_t*& out, uint8_t* end) const {
    const int written = cs_->charset_ops->encode_char(cs_, code, out, end);
    if (written < 1) return false;
    out += written;
    return true;
  }

  void fill(uint8_t* from, uint8_t* to, uint64_t code) const {
    if (from >= to) return;
    cs_->charset_ops->fill(cs_, reinterpret_cast<char*>(from), static_cast<size_t>(to - from),
                           static_cast<int>(code));
  }

  // max_sort_code over whole characters, then spaces where a whole one no longer fits (a
  // largest character longer than the shortest, as U+10FFFF in utf16): a zero there would sort
  // the maximum below a text that ends in the largest character under PAD SPACE.
  void fill_largest(uint8_t* from, uint8_t* to) const {
    if (from >= to) return;
    fill(from, to, cs_->max_sort_code);
    uint8_t largest[8];
    const int length =
        cs_->charset_ops->encode_char(cs_, cs_->max_sort_code, largest, largest + sizeof largest);
    if (length <= 0) return;
    const auto span = static_cast<size_t>(to - from);
    fill(from + span / static_cast<size_t>(length) * static_cast<size_t>(length), to, ' ');
  }

  const CHARSET_INFO* cs_;
  uint8_t* min_;
  uint8_t* max_;
  uint8_t* const min_begin_;
  uint8_t* const max_begin_;
  uint8_t* const min_end_;
  uint8_t* const max_end_;
};

// The cut of the code-point form (see contraction_cut_mb).
const uint8_t* contraction_cut_generic(const CHARSET_INFO* cs, const QN_UCA_DATA* uca,
                                       const uint8_t* p, const uint8_t* end, uint64_t escape,
                                       uint64_t one, uint64_t many) {
  const auto decode = cs->charset_ops->decode_char;
  Prefix_tail<const uint8_t*> tail;
  for (;;) {
    const uint8_t* const start = p;
    uint64_t code = 0;
    int used = decode(cs, &code, p, end);
    if (used <= 0) return nullptr;
    p += used;
    if (code == escape) {
      uint64_t literal = 0;
      if ((used = decode(cs, &literal, p, end)) > 0) {
        p += used;
        code = literal;
      }
    } else if (code == one || code == many) {
      return tail.cut(uca);
    }
    tail.push(code, start);
  }
}

}  // namespace

bool qn_like_bounds_generic(const CHARSET_INFO* cs, const char* pattern, size_t length, char escape,
                            char one, char many, size_t result_length, char* min, char* max,
                            size_t* min_length, size_t* max_length) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(pattern);
  const uint8_t* const end = p + length;
  const uint64_t escape_code = static_cast<uint8_t>(escape);
  const uint64_t one_code = static_cast<uint8_t>(one);
  const uint64_t many_code = static_cast<uint8_t>(many);
  const QN_UCA_DATA* uca = contraction_data(cs);
  const auto decode = cs->charset_ops->decode_char;
  Code_point_bounds bounds(cs, min, max, result_length);
  const uint8_t* const cut =
      uca != nullptr
          ? contraction_cut_generic(cs, uca, p, end, escape_code, one_code, many_code)
          : nullptr;

  // Ends the fixed prefix at an open end: both bounds span the whole result length.
  auto open_end = [&](size_t min_bytes) {
    *min_length = min_bytes;
    *max_length = result_length;
    bounds.pad(result_length);
    return false;
  };

  for (size_t budget = result_length / cs->max_char_bytes; budget != 0; --budget) {
    if (cut != nullptr && p >= cut) return open_end(result_length);
    uint64_t code = 0;
    int used = decode(cs, &code, p, end);
    if (used == QN_CS_ILLEGAL_SEQUENCE) return true;
    if (used < 0) break;  // the pattern ends
    p += used;

    if (code == escape_code) {
      // The next character is the literal; an escape at the end stands for itself.
      uint64_t literal = 0;
      used = decode(cs, &literal, p, end);
      if (used == QN_CS_ILLEGAL_SEQUENCE) return true;
      if (used > 0) {
        p += used;
        code = literal;
      }
      if (!bounds.put(code, code)) break;
      continue;
    }
    if (code == one_code) {
      if (!bounds.put(cs->min_sort_code, cs->max_sort_code)) break;
      continue;
    }
    if (code == many_code) {
      return open_end(cs->pad_mode == QN_NO_PAD ? bounds.min_written() : result_length);
    }
    uint64_t next = 0;
    if (uca != nullptr && qn_uca_contraction_flag(uca, code, QN_CNT_FIRST) &&
        (used = decode(cs, &next, p, end)) > 0) {
      if (next == one_code || next == many_code) return open_end(result_length);
      const uint16_t* weights = qn_uca_contraction_flag(uca, next, QN_CNT_LAST)
                                    ? qn_uca_pair_contraction(uca->contractions, code, next)
                                    : nullptr;
      if (weights != nullptr && weights[0] != 0) {
        if (budget == 1) return open_end(result_length);  // the pair does not fit
        p += used;
        --budget;
        if (!bounds.put(code, code)) break;
        code = next;
      }
    }
    if (!bounds.put(code, code)) break;
  }
  *min_length = bounds.min_written();
  *max_length = bounds.max_written();
  bounds.pad(result_length);
  return false;
}
