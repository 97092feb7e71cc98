// Width-limited text of doubles: fixed notation while it is short and exact enough, otherwise
// exponential notation, always within the caller's width.
#include "qn_numbers.h"

#include <cstring>

namespace {

// Appends characters while room remains; later characters are dropped.
class Bounded_writer {
 public:
  // The limit does not count the NUL, which qn_gcvt stores at position(), so text needs width + 1
  // bytes.
  Bounded_writer(char* text, int width) : out_(text), limit_(text + width) {}

  void put(char c) {
    if (out_ < limit_) *out_++ = c;
  }
  void put_text(const char* text, int count) {
    const int room = static_cast<int>(limit_ - out_);
    const int n = count < room ? count : room;
    if (n <= 0) return;
    std::memcpy(out_, text, static_cast<size_t>(n));
    out_ += n;
  }
  void put_zeros(int count) {
    const int room = static_cast<int>(limit_ - out_);
    const int n = count < room ? count : room;
    if (n <= 0) return;
    std::memset(out_, '0', static_cast<size_t>(n));
    out_ += n;
  }
  char* position() const { return out_; }

 private:
  char* out_;
  char* const limit_;
};

struct Digits {
  const char* text;
  int length;
  int decpt;
};

Digits generate(double value, int mode, int ndigits, char* buf) {
  int decpt = 0;
  int sign = 0;
  char* end = nullptr;
  const char* text = qn_double_to_digits(value, mode, ndigits, &decpt, &sign, &end, buf);
  return {text, static_cast<int>(end - text), decpt};
}

// No digits means that the value rounded to zero; the sign is dropped then, so -0.04 at width 4
// gives "0".
void write_fixed(const Digits& d, bool negative, Bounded_writer& out) {
  if (d.length == 0) {
    out.put('0');
    return;
  }
  if (negative) out.put('-');
  if (d.decpt <= 0) {
    out.put('0');
    out.put('.');
    out.put_zeros(-d.decpt);
    out.put_text(d.text, d.length);
  } else if (d.decpt < d.length) {
    out.put_text(d.text, d.decpt);
    out.put('.');
    out.put_text(d.text + d.decpt, d.length - d.decpt);
  } else {
    out.put_text(d.text, d.length);
    out.put_zeros(d.decpt - d.length);
  }
}

void write_exponential(const Digits& d, bool negative, bool negative_exponent, int exponent,
                       Bounded_writer& out) {
  if (negative) out.put('-');
  out.put(d.text[0]);
  if (d.length > 1) {
    out.put('.');
    out.put_text(d.text + 1, d.length - 1);
  }
  out.put('e');
  if (negative_exponent) out.put('-');
  if (exponent >= 100) out.put(static_cast<char>('0' + exponent / 100));
  if (exponent >= 10) out.put(static_cast<char>('0' + exponent / 10 % 10));
  out.put(static_cast<char>('0' + exponent % 10));
}

}  // namespace

size_t qn_gcvt(double value, qn_gcvt_arg_type type, int width, char* text, bool* error) {
  if (width < 1) {
    if (width == 0) text[0] = '\0';
    if (error != nullptr) *error = true;
    return 0;
  }
  // -0.0 is not negative here: it prints as "0".
  const bool negative = value < 0;
  int w = negative ? width - 1 : width;
  char buf[QN_DTOA_BUFF_SIZE];
  // Types other than QN_GCVT_ARG_DOUBLE get at most 6 significant digits, even in a wider field.
  Digits d = generate(value, 4, type == QN_GCVT_ARG_DOUBLE ? w : (w < 6 ? w : 6), buf);

  if (d.decpt == QN_DTOA_NONFINITE_DECPT) {
    text[0] = '0';
    text[1] = '\0';
    if (error != nullptr) *error = true;
    return 1;
  }
  bool too_narrow = false;

  const int decpt = d.decpt;
  // Number of exponent digits, the exponent being decpt - 1: decpt 11 gives e10 and decpt -9 gives
  // e-10, two digits each.
  const int exp_len =
      1 + (decpt >= 101 || decpt <= -99 ? 1 : 0) + (decpt >= 11 || decpt <= -9 ? 1 : 0);
  // Lengths of the forms "0.00ddd", "ddd.ddd" and "ddd000", without the sign, which w already
  // leaves out.
  const int fixed_len = decpt <= 0 ? d.length - decpt + 2 : decpt < d.length ? d.length + 1 : decpt;
  const bool fits = fixed_len <= w;
  // Fixed notation would fill the field with "0." and zeros before the first digit, while "de-x"
  // still fits: 0.001 at width 4 becomes "1e-3".
  const bool force_e = decpt <= 0 && w <= 2 - decpt && w >= exp_len + 3;
  const bool fixed = (fits && decpt >= -14 && (decpt <= 15 || d.length > decpt)) ||
                     (!fits && !force_e && decpt >= -2 && decpt <= w);

  Bounded_writer out(text, width);
  if (fixed) {
    // The places left for digits after the point and the leading zeros. When they are too few,
    // value itself is rounded again, since rounding the already rounded digits would round twice:
    // 3.14159 at width 4 has 3 places, so it is generated with 2 decimals as "3.14".
    int budget = w - (d.length > decpt ? 1 : 0) - (decpt <= 0 ? 1 - decpt : 0);
    if (budget < d.length) {
      // Fewer places than decpt would ask for a negative number of decimals and round away integer
      // digits.
      if (budget < decpt) {
        too_narrow = true;
        budget = decpt;
      }
      d = generate(value, 5, budget - decpt, buf);
    }
    write_fixed(d, negative, out);
  } else {
    const bool negative_exponent = decpt <= 0;
    if (negative_exponent) --w;
    // 1234567 at width 5 gives up one place each to the exponent digit, the 'e' and the point, so
    // two digits remain: "1.2e6".
    int budget = w - exp_len - 1 - (d.length > 1 ? 1 : 0);
    if (budget <= 0) {
      too_narrow = true;
      budget = 0;
    }
    if (budget < d.length) d = generate(value, 4, budget, buf);
    // Taken from the new digits, since rounding can carry into a new place: 9.99e20 at width 5
    // becomes "1e21".
    const int exponent = d.decpt <= 0 ? 1 - d.decpt : d.decpt - 1;
    write_exponential(d, negative, negative_exponent, exponent, out);
  }
  char* end = out.position();
  *end = '\0';
  if (error != nullptr) *error = too_narrow;
  return static_cast<size_t>(end - text);
}
