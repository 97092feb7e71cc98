// Byte-oriented string helpers of the shell core: printf-style formatting, replacing,
// splitting, joining, stripping, ASCII case-insensitive tests, quoting, random names and
// three small text algorithms (line breaking, variable substitution, quote spans).
//
// Nothing here depends on the process locale. Every function is safe to call from any
// thread; none keeps state between calls.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_STRING_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_STRING_H_

#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shcore {

inline constexpr std::string_view k_whitespace = " \r\n\t";

// The printf-style result as a new string. Throws std::invalid_argument
// "Could not format string" when the formatter reports an error.
[[nodiscard]] std::string str_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces every occurrence of `from`, left to right and without overlap. An empty `from`
// inserts `to` before every byte and once at the end.
[[nodiscard]] std::string str_replace(std::string_view s, std::string_view from,
                                      std::string_view to);

// Splits at every byte of `separators`. `maxsplit` < 0 means unlimited, 0 means no split.
// With `compress`, empty pieces are dropped, except an empty first piece before a separator
// at position 0; the remainder after the last split is always kept, even when empty.
[[nodiscard]] std::vector<std::string> str_split(std::string_view input,
                                                 std::string_view separators = k_whitespace,
                                                 int maxsplit = -1, bool compress = false);

template <typename Iterator>
[[nodiscard]] std::string str_join(Iterator first, Iterator last, std::string_view separator) {
  std::string result;
  for (Iterator it = first; it != last; ++it) {
    if (it != first) result.append(separator);
    result.append(std::string_view(*it));
  }
  return result;
}

template <typename Container>
[[nodiscard]] std::string str_join(const Container& items, std::string_view separator) {
  return str_join(std::begin(items), std::end(items), separator);
}

// Stripping: `chars` is the set of bytes to remove; an empty set removes nothing.
[[nodiscard]] std::string_view str_strip_view(std::string_view s,
                                              std::string_view chars = k_whitespace);
[[nodiscard]] std::string_view str_lstrip_view(std::string_view s,
                                               std::string_view chars = k_whitespace);
[[nodiscard]] std::string_view str_rstrip_view(std::string_view s,
                                               std::string_view chars = k_whitespace);

[[nodiscard]] inline std::string str_strip(std::string_view s,
                                           std::string_view chars = k_whitespace) {
  return std::string(str_strip_view(s, chars));
}
[[nodiscard]] inline std::string str_lstrip(std::string_view s,
                                            std::string_view chars = k_whitespace) {
  return std::string(str_lstrip_view(s, chars));
}
[[nodiscard]] inline std::string str_rstrip(std::string_view s,
                                            std::string_view chars = k_whitespace) {
  return std::string(str_rstrip_view(s, chars));
}

// The shortest decimal text of an integer, "-" for negatives.
template <typename T>
requires std::integral<T> &&(!std::same_as<T, bool>) [[nodiscard]] std::string
    lexical_cast(T value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// ASCII case folding; other bytes compare as they are.
[[nodiscard]] constexpr char ascii_tolower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr bool str_caseeq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_tolower(a[i]) != ascii_tolower(b[i])) return false;
  }
  return true;
}

// True when `a` equals `b` or one of `more` without regard to ASCII case.
template <typename... More>
[[nodiscard]] constexpr bool str_caseeq(std::string_view a, std::string_view b, More&&... more) {
  return str_caseeq(a, b) || (str_caseeq(a, std::string_view(more)) || ...);
}

[[nodiscard]] constexpr bool str_iendswith(std::string_view s, std::string_view suffix) {
  return suffix.size() <= s.size() && str_caseeq(s.substr(s.size() - suffix.size()), suffix);
}

// True when `s` ends with `suffix` or one of `more` without regard to ASCII case.
template <typename... More>
[[nodiscard]] constexpr bool str_iendswith(std::string_view s, std::string_view suffix,
                                           More&&... more) {
  return str_iendswith(s, suffix) || (str_iendswith(s, std::string_view(more)) || ...);
}

// The first case-insensitive occurrence of `needle` in the zero-terminated `haystack`, or
// null.
[[nodiscard]] const char* str_casestr(const char* haystack, const char* needle);

// Doubles every backslash, escapes every `quote` with a backslash and encloses the result
// in `quote`.
[[nodiscard]] std::string quote_string(const std::string& s, char quote);

// Removes enclosing `quote` bytes when both are there, then undoes the escapes of
// quote_string.
[[nodiscard]] std::string unquote_string(std::string_view s, char quote);

// Positions of the opening and closing unescaped `quote` of the first quoted span;
// std::string::npos where there is none.
[[nodiscard]] std::pair<std::size_t, std::size_t> get_quote_span(char quote, const std::string& s);

// `length` bytes drawn uniformly from the zero-terminated `alphabet` with the system's
// random device; no two neighbouring bytes are equal. Throws std::invalid_argument when
// the alphabet cannot satisfy that (empty, or fewer than two distinct bytes for a length
// above 1).
[[nodiscard]] std::string get_random_string(std::size_t length, const char* alphabet);

// Zero-fills memory in a way the optimiser keeps (for secrets).
void clear_buffer(char* buffer, std::size_t size);
// Zero-fills the string's current bytes, then empties it.
void clear_buffer(std::string& s);

using Subvar_function = std::function<std::string(const std::string& name)>;

// Copies `s`, replacing each variable by subvar(name). A variable starts at `begin`; with
// a non-empty `end` the name runs up to the next `end`, otherwise it is the longest run of
// ASCII letters, digits and '_'. A `begin` with no `end` after it is dropped and the rest
// copied unchanged. Throws std::invalid_argument for an empty `begin`.
[[nodiscard]] std::string str_subvars(std::string_view s, const Subvar_function& subvar,
                                      std::string_view begin, std::string_view end);

// Breaks `text` into lines of at most `width` bytes where white space allows; a word
// longer than the width stays whole. Throws std::invalid_argument for a width of 0.
[[nodiscard]] std::vector<std::string> str_break_into_lines(const std::string& text,
                                                            std::size_t width);

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_STRING_H_
