// Builds SQL text from a template with '?' placeholders and values filled in safely.
//
//   quarnrouter::sqlstring q("SELECT * FROM t WHERE name = ? AND score > ?", 0);
//   q << name << 2.5;
//   run(q.str());
//
// Values are rendered as SQL literals of the database the client talks to: strings as '...'
// with every ' doubled (a backslash is an ordinary character), a string that is not valid
// UTF-8 or holds a NUL byte as a blob literal X'...', doubles as their shortest round-trip
// text, nullptr as NULL. A '?' inside a quoted string, a quoted identifier ("...", `...`,
// [...]) or a comment is not a placeholder. One object is used by one thread at a time.
#ifndef ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_SQLSTRING_H_
#define ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_SQLSTRING_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "quarnclient/export.h"

namespace quarnrouter {

class QUARN_CLIENT_EXPORT sqlstring {
 public:
  // No format options are defined: flags must be 0 (anything else throws
  // std::invalid_argument).
  explicit sqlstring(const char* format = "", int flags = 0);
  sqlstring(const std::string& format, int flags);

  // Each fills the next placeholder. Every one throws std::invalid_argument when no
  // placeholder is left; the double form also for NaN and infinity.
  sqlstring& operator<<(std::nullptr_t);
  sqlstring& operator<<(std::string_view value);
  sqlstring& operator<<(const std::string& value) { return *this << std::string_view(value); }
  sqlstring& operator<<(const char* value);  // null gives NULL
  sqlstring& operator<<(double value);
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) sqlstring& operator<<(T value) {
    if constexpr (std::is_signed_v<T>) {
      return fill_integer(static_cast<int64_t>(value));
    } else {
      return fill_unsigned(static_cast<uint64_t>(value));
    }
  }
  // Booleans and characters have no literal of their own here (they would silently become
  // doubles); write 1 or 0, or a one-character string, instead.
  sqlstring& operator<<(bool) = delete;
  sqlstring& operator<<(char) = delete;

  // The placeholder character to be filled next ('?'), or 0 when none is left.
  [[nodiscard]] int next_escape() const;

  // Appends text to the output as it is, unquoted: only for text the caller made itself,
  // such as the decimal digits of a number that fills the current placeholder. (A blank is
  // put between a '-' at the end of the output and a '-' that starts the text, so that
  // "x-?" filled with -1 never turns into a comment.)
  sqlstring& append(std::string_view text);

  // Consumes the current placeholder and returns the template text after it up to the next
  // placeholder (or the end), which the caller appends; throws std::invalid_argument when no
  // placeholder is left.
  std::string consume_until_next_escape();

  // The finished text; throws std::invalid_argument while placeholders are unfilled.
  [[nodiscard]] std::string str() const;
  explicit operator std::string() const { return str(); }

 private:
  void start(int flags);
  sqlstring& fill_integer(int64_t value);
  sqlstring& fill_unsigned(uint64_t value);
  sqlstring& fill(std::string_view literal);
  void copy_literal_text();

  std::string format_;
  size_t position_ = 0;     // start of the unconsumed template text
  size_t placeholder_ = 0;  // position of the next placeholder, or format_.size()
  std::string output_;
};

}  // namespace quarnrouter

#endif  // ROUTER_QUARNCLIENT_INCLUDE_QUARNCLIENT_SQLSTRING_H_
