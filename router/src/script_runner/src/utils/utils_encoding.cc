/*
 * Converts between UTF-8 and wide text, and writes or reads bytes and integers as hexadecimal,
 * binary-digit and percent-coded text. All UTF-8 input goes through one strict decoder,
 * decode_utf8_char: decode_prefix repeats it for utf8_to_wide and the narrow truncate, so both
 * stop at the same place, while is_valid_utf8 calls it directly. In the other direction
 * append_utf8 throws on a value it cannot encode instead of stopping. The functions share no state
 * except a constant digit table.
 */
#include "utils/utils_encoding.h"

#include <bitset>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "utils/utils_string.h"

namespace shcore {

namespace {

constexpr char k_hex_digits[] = "0123456789ABCDEF";

// Decodes one RFC 3629 character at the start of `text`. Returns its byte length, or 0
// when the bytes there are not a complete, well-formed character.
std::size_t decode_utf8_char(std::string_view text, char32_t* code_point) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the range tests below
  // without this cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
    value = lead & 0x07;
    minimum = 0x10000;
  } else {
    // A continuation byte (80 to BF) cannot start a character, and F8 to FF never occur in UTF-8.
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // The minimum refuses over-long forms: C0 80 decodes to 0, below 0x80. The upper limit is needed
  // because leads F4 to F7 can reach past 0x10FFFF, as F4 90 80 80 does with 0x110000.
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *code_point = value;
  return length;
}

// Walks the characters that utf8_to_wide decodes (at most `max_chars` of them), handing
// each to `sink`; returns the number of bytes consumed.
template <typename Sink>
std::size_t decode_prefix(std::string_view text, std::size_t max_chars, Sink&& sink) {
  std::size_t pos = 0;
  char32_t code_point;
  for (std::size_t count = 0; count < max_chars && pos < text.size(); ++count) {
    const std::size_t length = decode_utf8_char(text.substr(pos), &code_point);
    // The length must be tested first, since a failed decode leaves code_point unset.
    if (length == 0 || code_point == 0) break;
    sink(code_point);
    pos += length;
  }
  return pos;
}

void append_utf8(std::string* out, wchar_t wide) {
  // wchar_t is signed here; a negative value is no code point.
  if (wide < 0 || wide > 0x10FFFF || (wide >= 0xD800 && wide <= 0xDFFF)) {
    throw std::length_error("wide character cannot be encoded as UTF-8");
  }
  const auto c = static_cast<char32_t>(wide);
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits give 0xC0 | 3, the low six 0x80 | 0x29.
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void append_hex_byte(std::string* out, unsigned char byte) {
  out->push_back(k_hex_digits[byte >> 4]);
  out->push_back(k_hex_digits[byte & 0x0F]);
}

}  // namespace

std::wstring utf8_to_wide(const char* text, std::size_t length) {
  std::wstring result;
  if (text == nullptr) return result;
  result.reserve(length);
  // Every character takes at least one byte, so the byte length as character limit never cuts the
  // text short.
  decode_prefix(std::string_view(text, length), length,
                [&](char32_t c) { result.push_back(static_cast<wchar_t>(c)); });
  return result;
}

std::wstring utf8_to_wide(const char* zero_terminated) {
  if (zero_terminated == nullptr) return {};
  return utf8_to_wide(zero_terminated, std::strlen(zero_terminated));
}

std::string wide_to_utf8(const wchar_t* text, std::size_t length) {
  std::string result;
  if (text == nullptr) return result;
  result.reserve(length);
  for (std::size_t i = 0; i < length; ++i) append_utf8(&result, text[i]);
  return result;
}

std::string wide_to_utf8(const wchar_t* zero_terminated) {
  if (zero_terminated == nullptr) return {};
  return wide_to_utf8(zero_terminated, std::wcslen(zero_terminated));
}

std::string truncate(const char* text, std::size_t length, std::size_t n) {
  if (text == nullptr) return {};
  const std::string_view input(text, length);
  // The sink does nothing; only the number of bytes consumed matters. The cut therefore falls
  // between characters: with n = 1, a text starting with C3 A9 keeps both bytes.
  return std::string(input.substr(0, decode_prefix(input, n, [](char32_t) {})));
}

std::wstring truncate(const wchar_t* text, std::size_t length, std::size_t n) {
  if (text == nullptr) return {};
  return std::wstring(text, length < n ? length : n);
}

bool is_valid_utf8(std::string_view text) {
  char32_t code_point;
  // Unlike decode_prefix, this does not stop at a zero byte, which counts as a valid character.
  while (!text.empty()) {
    const std::size_t length = decode_utf8_char(text, &code_point);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string string_to_hex(std::string_view bytes, bool prefix) {
  std::string result;
  result.reserve(bytes.size() * 2 + 2);
  if (prefix) result.append("0x");
  for (char c : bytes) append_hex_byte(&result, static_cast<unsigned char>(c));
  return result;
}

std::string bits_to_string(std::uint64_t value, int bits) {
  if (bits <= 0 || bits > 64) return {};
  std::string result(static_cast<std::size_t>(bits), '0');
  for (int i = 0; i < bits; ++i) {
    // Bit 0 goes to the last position, so value 5 with 4 bits gives "0101".
    if ((value >> i) & 1U) result[static_cast<std::size_t>(bits - 1 - i)] = '1';
  }
  return result;
}

std::pair<std::uint64_t, int> string_to_bits(std::string_view text) {
  // Without this check bitset would read the first 64 characters and silently ignore the rest.
  if (text.size() > 64) throw std::invalid_argument("bit string length must be <= 64");
  const std::bitset<64> bits(text.data(), text.size());
  return {bits.to_ullong(), static_cast<int>(text.size())};
}

int bits_to_string_hex_size(int bits) {
  if (bits <= 0) return 0;
  // 9 bits need 3 digits, which the next line raises to 4.
  const int digits = (bits + 3) / 4;
  return digits + (digits % 2);
}

std::string bits_to_string_hex(std::uint64_t value, int bits) {
  // Only the lowest `bits` bits belong to the field; higher ones would widen the text.
  if (bits <= 0) {
    value = 0;
  } else if (bits < 64) {
    // Shifting by 64 would be undefined, so a width of 64 or more skips the mask and keeps the
    // whole value.
    value &= (std::uint64_t{1} << bits) - 1;
  }
  return str_format("0x%.*llX", bits_to_string_hex_size(bits),
                    static_cast<unsigned long long>(value));
}

std::string pctencode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (is_unreserved(c)) {
      result.push_back(c);
    } else {
      result.push_back('%');
      append_hex_byte(&result, static_cast<unsigned char>(c));
    }
  }
  return result;
}

std::string pctdecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test comes before the digits are read, so a "%" or "%4" at the end of the text is
    // copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      result.push_back(
          static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      // Skips the two digits, and the loop's own step skips the "%". Decoded bytes are not looked
      // at again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

}  // namespace shcore
