// Formatting and decimal digits of utf16, utf16le, utf32 and ucs2.
#include <cstdarg>
#include <cstring>

#include "qn_numbers.h"
#include "unicode/wide_codec.h"
#include "unicode/wide_ops.h"

namespace {

using quarn::charset::wide::Form;

// Writes units of a form into a destination, always leaving room for the terminator: a zero
// byte after 2-byte units, a zero unit after utf32 units. All room arithmetic is signed.
template <Form form>
class Unit_writer {
 public:
  static constexpr ptrdiff_t kUnit = quarn::charset::wide::kUnitBytes<form>;
  // Room a unit needs: itself and the terminator.
  static constexpr ptrdiff_t kNeeded = form == Form::utf32 ? 8 : 3;

  // A size of 0 is allowed: room() is then 0, put() refuses every unit and finish() writes
  // nothing.
  Unit_writer(char* dst, size_t size)
      : start_(reinterpret_cast<uint8_t*>(dst)), p_(start_), end_(start_ + size) {}

  ptrdiff_t room() const { return end_ - p_; }

  bool put(unsigned char c) {
    // With 5 bytes a 2-byte form takes two units (room 5, then 3) and leaves 1 byte for finish();
    // with 4 bytes the second unit is refused at room 2.
    if (room() < kNeeded) return false;
    if constexpr (form == Form::utf32) {
      quarn::charset::wide::put_unit32(p_, c);
    } else {
      quarn::charset::wide::put_unit16<form>(p_, c);
    }
    p_ += kUnit;
    return true;
  }

  // The text of a number or a string, one unit per character.
  void put_text(const char* text, ptrdiff_t count) {
    for (ptrdiff_t i = 0; i < count && put(static_cast<unsigned char>(text[i])); ++i) {
    }
  }

  size_t finish() {
    const ptrdiff_t terminator = form == Form::utf32 ? 4 : 1;
    // A destination smaller than the terminator, such as 3 bytes for utf32, gets as many zeros as
    // it holds. p_ does not move, so the length answered leaves them out.
    const ptrdiff_t zeros = room() < terminator ? room() : terminator;
    if (zeros > 0) std::memset(p_, 0, static_cast<size_t>(zeros));
    return static_cast<size_t>(p_ - start_);
  }

 private:
  uint8_t* const start_;
  uint8_t* p_;
  uint8_t* const end_;
};

// Makes one pass over the format. A literal or a number without enough room ends it early, and
// finish() still terminates what was written.
template <Form form>
size_t format_units(char* dst, size_t size, const char* format, va_list args) {
  Unit_writer<form> out(dst, size);
  // Bytes that must remain for a number to be written at all.
  constexpr ptrdiff_t kNumberRoom = form == Form::utf32 ? 63 : 32;
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      if (!out.put(static_cast<unsigned char>(*f))) break;
      continue;
    }
    ++f;
    while ((*f >= '0' && *f <= '9') || *f == '-' || *f == '.') ++f;
    const bool is_long = *f == 'l';
    if (is_long) ++f;
    // A format that ends inside a conversion, as "%5l" does, must stop here: the loop's ++f would
    // step past its terminator.
    if (*f == '\0') break;
    if (*f == 'd' || *f == 'u') {
      // The limit does not depend on the value: with 32 bytes left in a 2-byte form even 7 is not
      // written, and formatting ends.
      if (out.room() <= kNumberRoom) break;
      char digits[24];
      long long value = 0;
      if (*f == 'd') {
        value = is_long ? va_arg(args, long) : va_arg(args, int);
      } else {
        // An unsigned long above LLONG_MAX turns negative here; radix 10 below has the same bits
        // printed as unsigned.
        value = static_cast<long long>(is_long ? va_arg(args, unsigned long)
                                               : va_arg(args, unsigned int));
      }
      const char* stop = longlong10_to_str(value, digits, *f == 'd' ? -10 : 10);
      out.put_text(digits, stop - digits);
    } else if (*f == 's') {
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "(null)";
      const auto length = static_cast<ptrdiff_t>(std::strlen(text));
      // A string whose units would reach room is cut. With 7 bytes left in a 2-byte form room is
      // 6: two characters pass (4 < 6), three (6) become 6 / 2 - 1 = 2. With no room left the
      // count is negative and put_text writes nothing.
      const ptrdiff_t room = form == Form::utf32 ? out.room() : out.room() - 1;
      const ptrdiff_t unit = Unit_writer<form>::kUnit;
      out.put_text(text, unit * length < room ? length : room / unit - 1);
    } else if (!out.put('%')) {
      // Other conversions, "%%" included, leave one '%' and take no argument from args; here even
      // that unit did not fit.
      break;
    }
  }
  return out.finish();
}

}  // namespace

size_t qn_format_mb2(const CHARSET_INFO*, char* dst, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t written = format_units<Form::utf16>(dst, size, format, args);
  va_end(args);
  return written;
}

size_t qn_format_utf16le(const CHARSET_INFO*, char* dst, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t written = format_units<Form::utf16le>(dst, size, format, args);
  va_end(args);
  return written;
}

size_t qn_format_utf32(const CHARSET_INFO*, char* dst, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t written = format_units<Form::utf32>(dst, size, format, args);
  va_end(args);
  return written;
}

// Adds no terminator. Digits that do not fit are dropped from the end: 123 into 4 bytes of utf16
// gives "12" and the answer 4.
size_t qn_longlong_to_decimal_wide(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                                   long long value) {
  if (size < 1) return 0;
  char digits[24];
  const char* const stop = longlong10_to_str(value, digits, radix < 0 ? -10 : 10);
  auto* p = reinterpret_cast<uint8_t*>(dst);
  uint8_t* const end = p + size;
  for (const char* c = digits; c < stop; ++c) {
    const int written = cs->charset_ops->encode_char(cs, static_cast<unsigned char>(*c), p, end);
    if (written <= 0) break;
    p += written;
  }
  return static_cast<size_t>(p - reinterpret_cast<uint8_t*>(dst));
}

// Widening keeps the sign, so -1 with a positive radix prints as the 64-bit 18446744073709551615.
size_t qn_long_to_decimal_wide(const CHARSET_INFO* cs, char* dst, size_t size, int radix,
                               long value) {
  return qn_longlong_to_decimal_wide(cs, dst, size, radix, value);
}
