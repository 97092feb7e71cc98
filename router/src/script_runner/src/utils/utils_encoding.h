// Text encodings of the shell core: UTF-8 and wide strings, truncation by characters,
// strict UTF-8 validation, hexadecimal text, strings of binary digits and percent coding.
//
// Wide characters hold one code point each (wchar_t is 32 bits here). The UTF-8
// conversions are our own and never consult the process locale, so a process that runs
// in the "C" locale converts the same as one in a UTF-8 locale. Every function is safe to
// call from any thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_ENCODING_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_ENCODING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace shcore {

// Decodes UTF-8 one character at a time. Decoding stops, without an error, at the end of
// the input, at a zero byte, or at the first ill-formed or incomplete sequence; what
// follows is dropped.
[[nodiscard]] std::wstring utf8_to_wide(const char* text, std::size_t length);
[[nodiscard]] std::wstring utf8_to_wide(const char* zero_terminated);
[[nodiscard]] inline std::wstring utf8_to_wide(const std::string& text) {
  return utf8_to_wide(text.data(), text.size());
}

// Encodes each wide character as UTF-8. Throws std::length_error for a character that is
// not a Unicode scalar value (a surrogate, a negative value or one above 10FFFF).
[[nodiscard]] std::string wide_to_utf8(const wchar_t* text, std::size_t length);
[[nodiscard]] std::string wide_to_utf8(const wchar_t* zero_terminated);
[[nodiscard]] inline std::string wide_to_utf8(const std::wstring& text) {
  return wide_to_utf8(text.data(), text.size());
}

// The first `n` characters of UTF-8 text, with the stopping rules of utf8_to_wide.
[[nodiscard]] std::string truncate(const char* text, std::size_t length, std::size_t n);
[[nodiscard]] inline std::string truncate(const std::string& text, std::size_t n) {
  return truncate(text.data(), text.size(), n);
}

// The first min(n, length) wide characters.
[[nodiscard]] std::wstring truncate(const wchar_t* text, std::size_t length, std::size_t n);
[[nodiscard]] inline std::wstring truncate(const std::wstring& text, std::size_t n) {
  return truncate(text.data(), text.size(), n);
}

// True when the whole text is well-formed UTF-8 after RFC 3629 (no over-long forms, no
// surrogates, nothing above 10FFFF, no sequence cut off at the end).
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Two upper-case hexadecimal digits per byte, after "0x" when `prefix` is true.
[[nodiscard]] std::string string_to_hex(std::string_view bytes, bool prefix = false);

// The lowest `bits` bits of `value` as '0' and '1', most significant first; empty for a
// `bits` outside 1 to 64.
[[nodiscard]] std::string bits_to_string(std::uint64_t value, int bits);

// The value written by a text of '0' and '1' (first character most significant) and its
// number of bits. Throws std::invalid_argument for more than 64 characters or another
// character.
[[nodiscard]] std::pair<std::uint64_t, int> string_to_bits(std::string_view text);

// Hexadecimal digits used for `bits` bits: a quarter rounded up, then up to an even count.
[[nodiscard]] int bits_to_string_hex_size(int bits);

// "0x" and the lowest `bits` bits of `value` in upper-case hexadecimal, zero-padded to
// bits_to_string_hex_size(bits) digits.
[[nodiscard]] std::string bits_to_string_hex(std::uint64_t value, int bits);

// The value of an ASCII hexadecimal digit of either case; -1 for any other byte.
[[nodiscard]] constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent coding of URL parts: every byte but the unreserved ones of RFC 3986 becomes
// "%XX"; decoding turns each "%" with two hexadecimal digits into its byte and copies
// everything else ("+" included) as it is.
[[nodiscard]] std::string pctencode(std::string_view text);
[[nodiscard]] std::string pctdecode(std::string_view text);

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_ENCODING_H_
