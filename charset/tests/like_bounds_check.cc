/*
 * Checks like_bounds against compare_pad of the same collation: a text is cut at one character
 * boundary after another, each cut plus an encoded '%' is the pattern, and the text must lie
 * between the two bounds. The overload for one text does this work; the span overload adds up its
 * counts. A violation is a non-fatal test failure, so the loop still tries the longer prefixes.
 */
#include "tests/like_bounds_check.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hex_text.h"

namespace charset_test {

namespace {

const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The length of the character at p: a byte that starts no valid character counts as one.
size_t character_length(const CHARSET_INFO& cs, const char* p, const char* end) {
  const QN_CHARSET_OPS& ops = *cs.charset_ops;
  if (ops.is_mb_char == nullptr) return 1;
  const unsigned length = ops.is_mb_char(&cs, p, end);
  // Clamping to 1 keeps the prefix loop advancing when is_mb_char returns 0.
  return length > 1 ? length : 1;
}

// Whether the character at p is one of the pattern characters '\\', '_' and '%'.
bool is_wildcard(const CHARSET_INFO& cs, const char* p, const char* end) {
  uint64_t code = 0;
  return cs.charset_ops->decode_char(&cs, &code, bytes(p), bytes(end)) > 0 &&
         (code == '\\' || code == '_' || code == '%');
}

// The many wildcard in the record's encoding.
std::string many_wildcard(const CHARSET_INFO& cs) {
  // '%' may take several bytes, as 00 25 in UTF-16BE; a plain "%" is only the fallback when
  // encoding fails.
  uint8_t out[8];
  const int length = cs.charset_ops->encode_char(&cs, '%', out, out + sizeof out);
  return length > 0 ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length))
                    : std::string("%");
}

}  // namespace

size_t check_like_bounds(const CHARSET_INFO& cs, const std::string& text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  int error = 0;
  if (cs.charset_ops->well_formed_length(&cs, begin, end, text.size(), &error) != text.size()) {
    return 0;
  }
  const size_t characters = cs.charset_ops->char_count(&cs, begin, end);
  const size_t result_length = characters * (cs.max_char_bytes == 0 ? 1 : cs.max_char_bytes);
  // The extra byte gives the vectors storage even for an empty text, where result_length is 0.
  std::vector<char> min(result_length + 1);
  std::vector<char> max(result_length + 1);
  size_t checked = 0;
  const std::string many = many_wildcard(cs);
  // Both the empty prefix and the whole text count: "abc" makes four cases.
  for (size_t prefix = 0; prefix <= text.size();) {
    const std::string pattern = text.substr(0, prefix) + many;
    size_t min_length = 0;
    size_t max_length = 0;
    cs.collation_ops->like_bounds(&cs, pattern.data(), pattern.size(), '\\', '_', '%',
                                  result_length, min.data(), max.data(), &min_length, &max_length);
    const QN_COLLATION_OPS& ops = *cs.collation_ops;
    const int below =
        ops.compare_pad(&cs, bytes(min.data()), min_length, bytes(begin), text.size());
    const int above =
        ops.compare_pad(&cs, bytes(begin), text.size(), bytes(max.data()), max_length);
    if (below > 0 || above > 0) {
      ADD_FAILURE() << cs.name << ": " << hex(text) << "lies "
                    << (below > 0 ? "below the minimum " : "above the maximum ")
                    << hex(std::string(below > 0 ? min.data() : max.data(),
                                       below > 0 ? min_length : max_length))
                    << "of the prefix " << hex(text.substr(0, prefix));
    }
    ++checked;
    // A prefix going past a wildcard would hold it as an active pattern character, so "a_b" stops
    // after two cases. The size test comes first, so nothing is decoded at the end.
    if (prefix == text.size() || is_wildcard(cs, begin + prefix, end)) break;
    prefix += character_length(cs, begin + prefix, end);
  }
  return checked;
}

size_t check_like_bounds(const CHARSET_INFO& cs, std::span<const std::string> texts) {
  size_t checked = 0;
  for (const std::string& text : texts) checked += check_like_bounds(cs, text);
  return checked;
}

}  // namespace charset_test
