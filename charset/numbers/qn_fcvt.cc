// Fixed-point text of doubles.
#include "qn_numbers.h"

#include <cstring>

namespace {

// Mode 5 of qn_double_to_digits rounds to precision decimals and drops trailing zeros; the point
// is then placed by decpt. A value that rounds to zero comes back with no digits and decpt 1, so
// the zero fill after the loop writes its "0". Nothing here bounds the output, so text must have
// room for all of it.
size_t qn_fcvt_format(double value, int precision, bool pad_zeros, char* text, bool* error) {
  char buf[QN_DTOA_BUFF_SIZE];
  int decpt = 0;
  int sign = 0;
  char* digits_end = nullptr;
  const char* digits = qn_double_to_digits(value, 5, precision, &decpt, &sign, &digits_end, buf);
  const int len = static_cast<int>(digits_end - digits);

  if (decpt == QN_DTOA_NONFINITE_DECPT) {
    text[0] = '0';
    text[1] = '\0';
    if (error != nullptr) *error = true;
    return 1;
  }

  char* out = text;
  if (sign) *out++ = '-';
  // 0.05 arrives as "5" with decpt -1: "0.", one zero, then the digit.
  if (decpt <= 0) {
    *out++ = '0';
    *out++ = '.';
    std::memset(out, '0', -decpt);
    out += -decpt;
  }
  for (int i = 0; i < len; ++i) {
    *out++ = digits[i];
    if (i + 1 == decpt && i + 1 < len) *out++ = '.';
  }
  if (decpt > len) {
    std::memset(out, '0', decpt - len);
    out += decpt - len;
  }
  // 1.5 at precision 3 has one fraction digit written, so two zeros follow: "1.500". A whole
  // number has no point yet and gets one here.
  if (pad_zeros && precision > 0) {
    if (decpt >= len) *out++ = '.';
    const int written = len - decpt > 0 ? len - decpt : 0;
    if (precision > written) {
      std::memset(out, '0', precision - written);
      out += precision - written;
    }
  }
  *out = '\0';
  if (error != nullptr) *error = false;
  return static_cast<size_t>(out - text);
}

}  // namespace

size_t qn_fcvt(double value, int precision, char* text, bool* error) {
  return qn_fcvt_format(value, precision, true, text, error);
}

size_t qn_fcvt_no_trailing_zero(double value, int precision, char* text, bool* error) {
  return qn_fcvt_format(value, precision, false, text, error);
}

size_t qn_fcvt_compact(double value, char* text, bool* error) {
  return qn_fcvt_format(value, 17, false, text, error);
}
