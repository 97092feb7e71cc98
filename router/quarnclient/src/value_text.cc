/*
 * Turns stored values into the text a client sees. append_value_text chooses first by the value's
 * storage class and then by the column's rendering, because a column can hold values of another
 * class than its type suggests; text and blobs pass through unchanged. Reals get fixed digits when
 * the column is decimal or has a scale, and otherwise the shortest digits that read back exactly.
 * Everything is appended to out, so a caller can write straight into a larger buffer.
 */
#include "src/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace quarnrouter::client {
namespace {

// Decimal exponents from -15 to 14 are written out in plain digits: 1e14 gives 100000000000000,
// while 1e15 and 1e-16 keep their exponent.
constexpr int kFixedLowestExponent = -15;
constexpr int kFixedExponentLimit = 15;

bool append_non_finite(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return true;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Lays out the digits that std::to_chars gives in scientific form ("-1.25e+03").
void lay_out_scientific(std::string& out, std::string_view scientific) {
  if (!scientific.empty() && scientific.front() == '-') {
    out.push_back('-');
    scientific.remove_prefix(1);
  }
  size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // from_chars takes a minus sign but no plus.
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  if (exponent >= kFixedLowestExponent && exponent < kFixedExponentLimit) {
    // 1.25e-02 has the digits 125 and exponent -2, so one zero follows the point: 0.0125.
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
      return;
    }
    auto integer_digits = static_cast<size_t>(exponent) + 1;
    // 1.25e+03 needs four integer digits and has three, so one zero is added: 1250. With exponent
    // 1 the point falls inside the digits: 12.5.
    if (digits.size() <= integer_digits) {
      out += digits;
      out.append(integer_digits - digits.size(), '0');
      return;
    }
    out.append(digits, 0, integer_digits);
    out.push_back('.');
    out.append(digits, integer_digits);
    return;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  if (exponent < 0) out.push_back('-');
  out += std::to_string(std::abs(exponent));
}

// The shortest text that reads back exactly depends on the type: the float nearest 0.1 gives 0.1,
// but widened to double it would give 0.10000000149011612.
template <typename Float>
void append_shortest_of(std::string& out, Float value) {
  if (append_non_finite(out, value)) return;
  if (value == 0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  std::array<char, 64> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::scientific);
  lay_out_scientific(out,
                     std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())));
}

void append_integer(std::string& out, int64_t value) {
  std::array<char, 24> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), end);
}

// Pads to at least width digits: 42 with width 5 gives 00042. Longer numbers are not cut, and
// negative ones are not padded.
void append_zero_padded(std::string& out, int64_t value, unsigned long width) {
  if (value < 0) {
    append_integer(out, value);
    return;
  }
  std::string digits;
  append_integer(digits, value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Writes raw bytes, highest first, not digits: 258 in 10 bits gives two bytes, 01 and 02.
void append_bit(std::string& out, int64_t value, unsigned long bits) {
  auto u = static_cast<uint64_t>(value);
  for (size_t byte = (bits + 7) / 8; byte-- > 0;) {
    // Shifting a 64-bit value by 64 or more is undefined, so bytes beyond the eighth are written
    // as zero.
    out.push_back(static_cast<char>(byte < 8 ? (u >> (8 * byte)) & 0xff : 0));
  }
}

// A real in a float or double column: fixed digits when the column has a scale.
void append_real(std::string& out, const ColumnType& type, double value) {
  if (type.decimals < kNotFixedDecimals) {
    append_fixed(out, value, type.decimals);
  } else if (type.rendering == Rendering::kFloat && std::fabs(value) <= 3.4028234663852886e38) {
    append_shortest(out, static_cast<float>(value));
  } else {
    // A value beyond the float range is not a float: it is written as the double it is.
    append_shortest(out, value);
  }
}

}  // namespace

void append_shortest(std::string& out, double value) { append_shortest_of(out, value); }
void append_shortest(std::string& out, float value) { append_shortest_of(out, value); }

void append_fixed(std::string& out, double value, unsigned int decimals) {
  if (append_non_finite(out, value)) return;
  // 309 integer digits, sign, point and at most 30 decimals fit.
  std::array<char, 360> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, static_cast<int>(decimals));
  // When the digits do not fit the buffer, nothing has been added to out yet, and the shortest
  // form is written instead.
  if (ec != std::errc()) {
    append_shortest(out, value);
    return;
  }
  out.append(buffer.data(), end);
}

void append_value_text(std::string& out, const ColumnType& type, const CellView& value) {
  switch (value.storage) {
    case StorageClass::kNull:
      // Adding nothing looks the same as an empty text, so a caller must mark nulls itself, as
      // QUARN_RES does with add_null.
      return;
    case StorageClass::kText:
    case StorageClass::kBlob:
      out += value.bytes;
      return;
    case StorageClass::kInteger:
      switch (type.rendering) {
        case Rendering::kInteger:
          if (type.flags & QUARN_ZEROFILL_FLAG) {
            append_zero_padded(out, value.integer, type.length);
          } else {
            append_integer(out, value.integer);
          }
          return;
        case Rendering::kYear:
          append_zero_padded(out, value.integer, 4);
          return;
        case Rendering::kBit:
          append_bit(out, value.integer, type.length);
          return;
        case Rendering::kDecimal:
          // The zeros are added as text, so large integers keep every digit, which a trip through
          // double could lose: 7 with two decimals gives 7.00.
          append_integer(out, value.integer);
          if (type.decimals > 0) {
            out.push_back('.');
            out.append(type.decimals, '0');
          }
          return;
        case Rendering::kFloat:
        case Rendering::kDouble:
          if (type.decimals < kNotFixedDecimals) {
            append_fixed(out, static_cast<double>(value.integer), type.decimals);
          } else {
            append_integer(out, value.integer);
          }
          return;
        case Rendering::kAsStored:
          append_integer(out, value.integer);
          return;
      }
      return;
    case StorageClass::kReal:
      switch (type.rendering) {
        case Rendering::kDecimal:
          append_fixed(out, value.real, type.decimals);
          return;
        case Rendering::kFloat:
        case Rendering::kDouble:
          append_real(out, type, value.real);
          return;
        case Rendering::kInteger:
        case Rendering::kYear:
        case Rendering::kBit:
        case Rendering::kAsStored:
          // A real in an integer column keeps its fraction: 2.5 is not rounded.
          append_shortest(out, value.real);
          return;
      }
      return;
  }
}

}  // namespace quarnrouter::client
