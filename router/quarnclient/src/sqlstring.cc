/*
 * Builds SQL text by replacing the '?' placeholders of a format, left to right, with literals. The
 * format's own text is copied to output_ up to the next placeholder, and each << turns its value
 * into a literal that fill adds there before moving on. str gives the text once no placeholder is
 * left. Only format_ is searched, so a '?' inside a value is not taken for a placeholder.
 */
#include "quarnclient/sqlstring.h"

#include <cmath>
#include <stdexcept>

#include "src/sql_text.h"
#include "src/value_text.h"

namespace quarnrouter {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no NUL, which
// would end the statement text early.
bool is_clean_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t code;
    // C0 and C1 could only begin overlong forms, and bytes above F4 only codes past U+10FFFF, so
    // neither is accepted as a lead byte.
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      code = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      code = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    // E0 80 80 has a valid shape but decodes to 0, below 0x800, and is refused as overlong.
    if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10ffff ||
        (code >= 0xd800 && code <= 0xdfff)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// Doubles each quote, so it's becomes 'it''s'. Bytes that fail the UTF-8 check become a
// hexadecimal literal instead: 61 00 gives X'6100'.
std::string string_literal(std::string_view value) {
  std::string out;
  if (is_clean_utf8(value)) {
    out.reserve(value.size() + 2);
    out.push_back('\'');
    for (char c : value) {
      if (c == '\'') out.push_back('\'');
      out.push_back(c);
    }
    out.push_back('\'');
    return out;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(2 * value.size() + 3);
  out += "X'";
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xf]);
  }
  out.push_back('\'');
  return out;
}

// Two '-' next to each other start a comment: "x-?" filled with -1 must not become "x--1".
void append_separated(std::string& out, std::string_view text) {
  if (!out.empty() && out.back() == '-' && !text.empty() && text.front() == '-') out.push_back(' ');
  out += text;
}

}  // namespace

sqlstring::sqlstring(const char* format, int flags) : format_(format ? format : "") {
  start(flags);
}

sqlstring::sqlstring(const std::string& format, int flags) : format_(format) { start(flags); }

void sqlstring::start(int flags) {
  if (flags != 0) throw std::invalid_argument("sqlstring: unknown format flags");
  copy_literal_text();
}

void sqlstring::copy_literal_text() {
  // In "a=? AND b=?" the first call copies "a=" and stops at 2; after a value position_ is 3, and
  // " AND b=" is copied up to 10.
  placeholder_ = client::find_placeholder(format_, position_);
  output_.append(format_, position_, placeholder_ - position_);
  position_ = placeholder_;
}

int sqlstring::next_escape() const {
  return placeholder_ < format_.size() ? format_[placeholder_] : 0;
}

sqlstring& sqlstring::fill(std::string_view literal) {
  if (placeholder_ >= format_.size()) {
    throw std::invalid_argument("More values than placeholders in the query");
  }
  append_separated(output_, literal);
  position_ = placeholder_ + 1;
  copy_literal_text();
  return *this;
}

sqlstring& sqlstring::operator<<(std::nullptr_t) { return fill("NULL"); }

sqlstring& sqlstring::operator<<(std::string_view value) { return fill(string_literal(value)); }

sqlstring& sqlstring::operator<<(const char* value) {
  // A string_view cannot be built from a null pointer, so null becomes the SQL word NULL.
  return value ? *this << std::string_view(value) : *this << nullptr;
}

sqlstring& sqlstring::operator<<(double value) {
  if (!std::isfinite(value)) {
    throw std::invalid_argument("NaN and infinity cannot be written as SQL numbers");
  }
  std::string text;
  client::append_shortest(text, value);
  // "3" would read back as an integer.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return fill(text);
}

sqlstring& sqlstring::fill_integer(int64_t value) { return fill(std::to_string(value)); }

sqlstring& sqlstring::fill_unsigned(uint64_t value) { return fill(std::to_string(value)); }

// The text lands before the next placeholder's value and is not searched, so a '?' in it stays as
// it is.
sqlstring& sqlstring::append(std::string_view text) {
  append_separated(output_, text);
  return *this;
}

// Passes over the current placeholder without writing anything: at the first '?' of "IN (?) LIMIT
// ?" it returns ") LIMIT " and leaves the second as the next to fill.
std::string sqlstring::consume_until_next_escape() {
  if (placeholder_ >= format_.size()) {
    throw std::invalid_argument("More values than placeholders in the query");
  }
  size_t start = placeholder_ + 1;
  placeholder_ = client::find_placeholder(format_, start);
  position_ = placeholder_;
  return format_.substr(start, placeholder_ - start);
}

std::string sqlstring::str() const {
  if (placeholder_ < format_.size()) {
    throw std::invalid_argument("Not every placeholder of the query has a value");
  }
  return output_;
}

}  // namespace quarnrouter
