/*
 * Builds new strings, or narrows views, from byte ranges: formatting, replacing, splitting,
 * stripping, quoting, variable substitution and line breaking. The scanning functions share one
 * pattern, a position just past the last match and a final append of the remainder, so text after
 * the last hit is kept. Unquoting is built on the replace function, and two-sided stripping on the
 * two one-sided ones. Views returned by the strip functions point into the caller's bytes and must
 * not outlive them. Arguments that would stall a loop are refused by an exception before it starts
 * or get a branch of their own.
 */
#include "utils/utils_string.h"

#include <string.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace shcore {

namespace {

constexpr std::size_t k_first_format_size = 256;

// The white-space set of the line breaker, fixed so that no locale changes it.
constexpr bool is_break_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Tells get_random_string whether it can finish: "aaa" gives false because no byte differs from
// the first, "aab" gives true. The alphabet must not be empty, since front() reads its first byte.
bool has_two_distinct_bytes(std::string_view alphabet) {
  return alphabet.find_first_not_of(alphabet.front()) != std::string_view::npos;
}

}  // namespace

std::string str_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The arguments may be walked twice, so each pass gets its own copy.
  va_list first_pass;
  va_copy(first_pass, args);
  std::string result(k_first_format_size, '\0');
  const int length = std::vsnprintf(result.data(), result.size(), format, first_pass);
  va_end(first_pass);
  // Up to 254 characters the first pass is used as it is. From 255 on the text is formatted again
  // into length + 1 bytes, so 300 characters get 301 and the terminating zero has room.
  if (length >= 0 && static_cast<std::size_t>(length) >= k_first_format_size - 1) {
    result.resize(static_cast<std::size_t>(length) + 1);
    va_list second_pass;
    va_copy(second_pass, args);
    std::vsnprintf(result.data(), result.size(), format, second_pass);
    va_end(second_pass);
  }
  va_end(args);
  // Thrown only after va_end, which has to run on this path too. The resize below cuts off the
  // terminator and the unused bytes, so size() equals the formatted length.
  if (length < 0) throw std::invalid_argument("Could not format string");
  result.resize(static_cast<std::size_t>(length));
  return result;
}

std::string str_replace(std::string_view s, std::string_view from, std::string_view to) {
  std::string result;
  // An empty search text would match at the same position for ever, as pos would not advance, so
  // it gets its own loop: "ab" with "-" gives "-a-b-".
  if (from.empty()) {
    result.reserve(s.size() + (s.size() + 1) * to.size());
    for (char c : s) {
      result.append(to);
      result.push_back(c);
    }
    result.append(to);
    return result;
  }
  result.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit = s.find(from); hit != std::string_view::npos; hit = s.find(from, pos)) {
    result.append(s.substr(pos, hit - pos));
    result.append(to);
    pos = hit + from.size();
  }
  result.append(s.substr(pos));
  return result;
}

std::vector<std::string> str_split(std::string_view input, std::string_view separators,
                                   int maxsplit, bool compress) {
  std::vector<std::string> pieces;
  if (input.empty()) return pieces;
  std::size_t pos = 0;
  while (maxsplit != 0 && !separators.empty()) {
    const std::size_t hit = input.find_first_of(separators, pos);
    if (hit == std::string_view::npos) break;
    // With compress, "a,,b" gives "a" and "b": at the second comma hit equals pos, both 2. The
    // test for 0 keeps the empty first piece of ",a". A dropped piece still uses up one of
    // maxsplit.
    if (hit > pos || !compress || hit == 0) pieces.emplace_back(input.substr(pos, hit - pos));
    pos = hit + 1;
    if (maxsplit > 0) --maxsplit;
  }
  pieces.emplace_back(input.substr(pos));
  return pieces;
}

std::string_view str_lstrip_view(std::string_view s, std::string_view chars) {
  if (chars.empty()) return s;
  const std::size_t first = s.find_first_not_of(chars);
  return first == std::string_view::npos ? s.substr(s.size()) : s.substr(first);
}

std::string_view str_rstrip_view(std::string_view s, std::string_view chars) {
  if (chars.empty()) return s;
  const std::size_t last = s.find_last_not_of(chars);
  return last == std::string_view::npos ? s.substr(0, 0) : s.substr(0, last + 1);
}

std::string_view str_strip_view(std::string_view s, std::string_view chars) {
  return str_rstrip_view(str_lstrip_view(s, chars), chars);
}

const char* str_casestr(const char* haystack, const char* needle) {
  return ::strcasestr(haystack, needle);
}

std::string quote_string(const std::string& s, char quote) {
  std::string result;
  result.reserve(s.size() + 2);
  result.push_back(quote);
  for (char c : s) {
    // The backslash is tested first, so it is doubled just once even when it is also the quote
    // byte.
    if (c == '\\') {
      result.append("\\\\");
    } else {
      if (c == quote) result.push_back('\\');
      result.push_back(c);
    }
  }
  result.push_back(quote);
  return result;
}

std::string unquote_string(std::string_view s, char quote) {
  if (s.size() >= 2 && s.front() == quote && s.back() == quote) s = s.substr(1, s.size() - 2);
  // The array has no terminating zero, so the view below must be given its length of 2.
  const char escaped_quote[] = {'\\', quote};
  return str_replace(
      str_replace(s, std::string_view(escaped_quote, 2), std::string_view(&quote, 1)), "\\\\",
      "\\");
}

std::pair<std::size_t, std::size_t> get_quote_span(char quote, const std::string& s) {
  constexpr std::size_t npos = std::string::npos;
  std::pair<std::size_t, std::size_t> span{npos, npos};
  if (s.size() < 2) return span;
  bool escaped = false;
  // The byte after a backslash is skipped, outside the quotes as well: a"b\"c" gives 1 and 6. When
  // no closing quote follows, first is set and second stays npos.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == quote) {
      if (span.first == npos) {
        span.first = i;
      } else {
        span.second = i;
        break;
      }
    }
  }
  return span;
}

std::string get_random_string(std::size_t length, const char* alphabet) {
  if (length == 0) return {};
  const std::string_view letters = alphabet ? std::string_view(alphabet) : std::string_view();
  if (letters.empty()) {
    throw std::invalid_argument("get_random_string: the alphabet is empty");
  }
  // The loop below draws again when a byte repeats its neighbour, so one distinct byte would keep
  // it running for ever. A length of 1 has no neighbour and passes.
  if (length > 1 && !has_two_distinct_bytes(letters)) {
    throw std::invalid_argument(
        "get_random_string: the alphabet needs at least two different bytes");
  }
  std::random_device device("/dev/urandom");
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  std::string result;
  result.reserve(length);
  while (result.size() < length) {
    const char c = letters[pick(device)];
    if (!result.empty() && result.back() == c) continue;
    result.push_back(c);
  }
  return result;
}

void clear_buffer(char* buffer, std::size_t size) {
  volatile char* bytes = buffer;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

void clear_buffer(std::string& s) {
  // The zeros must be written before clear(), which sets the size to 0 and would leave nothing to
  // overwrite.
  clear_buffer(s.data(), s.size());
  s.clear();
}

std::string str_subvars(std::string_view s, const Subvar_function& subvar, std::string_view begin,
                        std::string_view end) {
  if (begin.empty()) throw std::invalid_argument("str_subvars: the variable start is empty");
  std::string result;
  result.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t start = s.find(begin); start != std::string_view::npos;
       start = s.find(begin, pos)) {
    result.append(s.substr(pos, start - pos));
    const std::size_t name_start = start + begin.size();
    std::size_t name_end;
    if (!end.empty()) {
      name_end = s.find(end, name_start);
      if (name_end == std::string_view::npos) {
        // Only the unmatched start is stepped over: with "${" and "}", "a${b" becomes "ab".
        pos = name_start;
        break;
      }
      pos = name_end + end.size();
    } else {
      name_end = name_start;
      while (name_end < s.size() && is_name_char(s[name_end])) ++name_end;
      pos = name_end;
    }
    // pos is already past the variable, so the text that subvar returns is not searched for
    // further variables. The name can be empty.
    result.append(subvar(std::string(s.substr(name_start, name_end - name_start))));
  }
  result.append(s.substr(pos));
  return result;
}

std::vector<std::string> str_break_into_lines(const std::string& text, std::size_t width) {
  if (width == 0) throw std::invalid_argument("str_break_into_lines: width must be at least 1");
  std::vector<std::string> lines;
  std::string_view rest = text;
  for (;;) {
    std::size_t cut = std::string_view::npos;
    // The rest fits, so only a newline can force a break. A final newline leaves an empty rest and
    // adds no blank line.
    if (rest.size() <= width) {
      cut = rest.find('\n');
      if (cut == std::string_view::npos) break;
    } else {
      std::size_t space = std::string_view::npos;
      for (std::size_t i = width - 1; i >= 1; --i) {
        if (is_break_space(rest[i])) {
          space = i;
          break;
        }
      }
      if (space != std::string_view::npos) {
        // An earlier newline wins over the last white space: "a\nb c d" with width 6 has space at
        // 5 but is cut at 1.
        const std::size_t newline = rest.substr(0, space).find('\n');
        cut = newline != std::string_view::npos ? newline : space;
      } else if (is_break_space(rest.front())) {
        cut = 0;
      } else {
        for (std::size_t i = width; i < rest.size(); ++i) {
          if (is_break_space(rest[i])) {
            cut = i;
            break;
          }
        }
        if (cut == std::string_view::npos) break;
      }
    }
    lines.emplace_back(rest.substr(0, cut));
    // The break byte is dropped with the line, so even a cut of 0 consumes one byte and the loop
    // moves on.
    rest.remove_prefix(cut + 1);
  }
  if (!rest.empty()) lines.emplace_back(rest);
  return lines;
}

}  // namespace shcore
