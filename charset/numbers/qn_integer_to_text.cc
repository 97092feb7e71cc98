// Integer to text in any radix from 2 to 36, and a fast decimal path.
#include "qn_numbers.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

constexpr std::array<char, 200> make_digit_pairs() {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}

// "00", "01", ... "99": the decimal writer takes two digits per division.
constexpr std::array<char, 200> kDigitPairs = make_digit_pairs();

// The bound of 20 ends the loop before a wrapped power is compared: once 10^19, the last power
// that fits, has been passed, the length is already 20.
int decimal_length(uint64_t value) {
  int length = 1;
  for (uint64_t power = 10; length < 20 && value >= power; power *= 10) ++length;
  return length;
}

// For negative values only. The subtraction is unsigned because negating LLONG_MIN as a signed
// value would overflow; here it gives 2^63.
uint64_t magnitude(long long value) { return 0 - static_cast<uint64_t>(value); }

}  // namespace

// A negative radix reads value as signed, a positive one as unsigned: -1 gives "-1" for radix -10
// but sixteen "f" for radix 16 in lower case. A radix whose size is outside 2 to 36 returns null
// and leaves text untouched; otherwise the result points at the NUL.
char* ll2str(long long value, char* text, int radix, bool upper) {
  uint64_t bits = static_cast<uint64_t>(value);
  if (radix < 0) {
    if (radix < -36 || radix > -2) return nullptr;
    if (value < 0) {
      *text++ = '-';
      bits = magnitude(value);
    }
    radix = -radix;
  } else if (radix < 2 || radix > 36) {
    return nullptr;
  }
  const char* const digits = upper ? kUpperDigits : kLowerDigits;
  // Radix 2 can need all 64 places; the sign goes straight to text.
  char reversed[64];
  int length = 0;
  do {
    reversed[length++] = digits[bits % static_cast<unsigned>(radix)];
    bits /= static_cast<unsigned>(radix);
  } while (bits != 0);
  while (length > 0) *text++ = reversed[--length];
  *text = '\0';
  return text;
}

// Only the sign of radix matters. The length is counted first, so that the digits can be written
// backward straight into place: 12345 writes 45, then 23, then 1.
char* longlong10_to_str(long long value, char* text, int radix) {
  uint64_t bits = static_cast<uint64_t>(value);
  if (radix < 0 && value < 0) {
    *text++ = '-';
    bits = magnitude(value);
  }
  char* const end = text + decimal_length(bits);
  char* p = end;
  while (bits >= 100) {
    const unsigned pair = static_cast<unsigned>(bits % 100);
    bits /= 100;
    p -= 2;
    p[0] = kDigitPairs[2 * pair];
    p[1] = kDigitPairs[2 * pair + 1];
  }
  if (bits >= 10) {
    p -= 2;
    p[0] = kDigitPairs[2 * bits];
    p[1] = kDigitPairs[2 * bits + 1];
  } else {
    *--p = static_cast<char>('0' + bits);
  }
  *end = '\0';
  return end;
}
