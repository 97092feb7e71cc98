// Reading a Value from its literal text: a recursive descent over a byte view in which
// every step parses one value from the front of the remaining text and returns it with
// the rest.

#include "script_runner_value.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "utils/utils_encoding.h"
#include "utils/utils_string.h"

namespace shcore {

namespace {

// Deep enough for any literal that people write, shallow enough that the recursion here
// and in the destruction of the result stays far from the end of any thread's stack.
constexpr int k_max_nesting_depth = 1000;

using Parsed = std::pair<Value, std::string_view>;

// The one-letter escapes such as \n, and the bytes they stand for.
constexpr std::string_view k_escape_letters = "abfnrtv";
constexpr std::string_view k_escape_bytes = "\a\b\f\n\r\t\v";

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view skip_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return text;
}

// The length argument of "%.*s" is an int.
int print_length(std::string_view text) {
  return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

// The value of `count` hexadecimal digits at the front of `digits`, or -1 when there are
// fewer or one is not hexadecimal.
long read_hex(std::string_view digits, std::size_t count) {
  if (digits.size() < count) return -1;
  long value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = hex_digit_value(digits[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Code points up to U+FFFF; surrogates are written like any other value.
void append_utf8(std::string& out, long code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// `text` starts with the opening quote. Returns the unescaped text and the rest after the
// closing quote.
std::pair<std::string, std::string_view> parse_string(std::string_view text, char quote) {
  std::size_t close = 1;
  while (close < text.size() && text[close] != quote) close += text[close] == '\\' ? 2 : 1;
  if (close >= text.size()) throw Parser_error(str_format("missing closing %c", quote));

  // The walk above paired every backslash of the body with the byte after it.
  const std::string_view body = text.substr(1, close - 1);
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out.push_back(body[i]);
      continue;
    }
    const char c = body[++i];
    if (const std::size_t at = k_escape_letters.find(c); at != std::string_view::npos) {
      out.push_back(k_escape_bytes[at]);
    } else if (c == '"' || c == '\'' || c == '\\' || c == '\0') {
      out.push_back(c);
    } else if (c == 'x') {
      const long byte = read_hex(body.substr(i + 1), 2);
      if (byte < 0) throw Parser_error("Invalid \\xXX hex escape");
      out.push_back(static_cast<char>(byte));
      i += 2;
    } else if (c == 'u') {
      const long code_point = read_hex(body.substr(i + 1), 4);
      if (code_point < 0) throw Parser_error("Invalid \\uXXXX unicode escape");
      append_utf8(out, code_point);
      i += 4;
    } else {
      throw Parser_error(str_format("Unknown escape sequence \\%c", c));
    }
  }
  return {std::move(out), text.substr(close + 1)};
}

// The longest prefix shaped [sign] digits [. digits] [(e|E) [sign] digits].
Parsed parse_number(std::string_view text) {
  std::size_t n = 0;
  const auto take_digits = [&] {
    const std::size_t start = n;
    while (n < text.size() && is_digit(text[n])) ++n;
    return n > start;
  };
  const auto take_sign = [&] {
    if (n < text.size() && (text[n] == '+' || text[n] == '-')) ++n;
  };

  take_sign();
  bool complete = take_digits();
  bool is_float = false;
  if (complete && n < text.size() && text[n] == '.') {
    ++n;
    is_float = true;
    complete = take_digits();
  }
  if (complete && n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
    ++n;
    is_float = true;
    take_sign();
    complete = take_digits();
  }
  const std::string_view number = text.substr(0, n);
  if (!complete) {
    throw Parser_error(
        str_format("Error parsing number from: '%.*s'", print_length(number), number.data()));
  }

  // from_chars reads no leading plus; it is also immune to the process locale.
  const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
  const char* const first = digits.data();
  const char* const last = digits.data() + digits.size();
  if (!is_float) {
    // Integers beyond 64 bits saturate rather than fail, as the C library's atoll does.
    std::int64_t value = 0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
      value = number.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                    : std::numeric_limits<std::int64_t>::max();
    }
    return {Value(value), text.substr(n)};
  }
  double value = 0.0;
  if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
    throw std::out_of_range(str_format("Number out of the range of a Float: '%.*s'",
                                       print_length(number), number.data()));
  }
  return {Value(value), text.substr(n)};
}

Parsed parse_keyword(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && is_letter(text[n])) ++n;
  const std::string_view word = text.substr(0, n);
  const std::string_view rest = text.substr(n);
  if (str_caseeq(word, "true")) return {Value(true), rest};
  if (str_caseeq(word, "false")) return {Value(false), rest};
  if (str_caseeq(word, "null")) return {Value(nullptr), rest};
  if (str_caseeq(word, "undefined")) return {Value(), rest};
  throw Parser_error(str_format("Can't parse '%.*s'", print_length(word), word.data()));
}

void check_depth(int depth) {
  if (depth > k_max_nesting_depth) {
    throw Parser_error(str_format("Error parsing value, more than %d nested arrays and maps.",
                                  k_max_nesting_depth));
  }
}

Parsed parse_array(std::string_view text, int depth);
Parsed parse_map(std::string_view text, int depth);

// `depth` counts the arrays and maps that enclose the value.
Parsed parse_main(std::string_view text, int depth) {
  const char first = text.empty() ? '\0' : text.front();
  switch (first) {
    case '"':
    case '\'': {
      auto [string, rest] = parse_string(text, first);
      return {Value(std::move(string)), rest};
    }
    case '[':
      return parse_array(text.substr(1), depth + 1);
    case '{':
      return parse_map(text.substr(1), depth + 1);
    default:
      if (is_digit(first) || first == '-' || first == '+') return parse_number(text);
      return parse_keyword(text);
  }
}

// `text` follows the opening bracket.
Parsed parse_array(std::string_view text, int depth) {
  check_depth(depth);
  static constexpr const char* k_end_of_stream = "Error parsing array, unexpected end of stream.";
  auto array = std::make_shared<Value::Array_type>();
  for (;;) {
    text = skip_space(text);
    if (text.empty()) throw Parser_error(k_end_of_stream);
    if (text.front() == ']') break;
    auto [element, rest] = parse_main(text, depth);
    array->push_back(std::move(element));
    text = skip_space(rest);
    if (text.empty()) throw Parser_error(k_end_of_stream);
    if (text.front() == ']') break;
    if (text.front() != ',') throw Parser_error("Error parsing array, unexpected value separator.");
    text.remove_prefix(1);
  }
  return {Value(std::move(array)), text.substr(1)};
}

// `text` follows the opening brace.
Parsed parse_map(std::string_view text, int depth) {
  check_depth(depth);
  static constexpr const char* k_end_of_stream = "Error parsing map, unexpected end of stream.";
  auto map = std::make_shared<Value::Map_type>();
  for (;;) {
    text = skip_space(text);
    if (text.empty()) throw Parser_error(k_end_of_stream);
    if (text.front() == '}') break;
    if (text.front() != '"' && text.front() != '\'') {
      throw Parser_error("Error parsing map, unexpected character reading key.");
    }
    auto [key, after_key] = parse_string(text, text.front());
    text = skip_space(after_key);
    if (text.empty() || text.front() != ':') {
      throw Parser_error("Error parsing map, unexpected item value separator.");
    }
    auto [value, rest] = parse_main(skip_space(text.substr(1)), depth);
    map->insert_or_assign(std::move(key), std::move(value));
    text = skip_space(rest);
    if (text.empty()) throw Parser_error(k_end_of_stream);
    if (text.front() == '}') break;
    if (text.front() != ',') throw Parser_error("Error parsing map, unexpected item separator.");
    text.remove_prefix(1);
  }
  return {Value(std::move(map)), text.substr(1)};
}

}  // namespace

Value Value::parse(std::string_view text) {
  text = skip_space(text);
  if (text.empty()) throw Parser_error("Unable to parse empty string.");
  auto [value, rest] = parse_main(text, 0);
  rest = skip_space(rest);
  if (!rest.empty()) {
    throw Parser_error(str_format("Unexpected characters left at the end of document: ...%.*s",
                                  print_length(rest), rest.data()));
  }
  return std::move(value);
}

}  // namespace shcore
