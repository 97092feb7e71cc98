/*
 * Recognises the engine's error texts by scanning with indexes and returns views into the caller's
 * text, which must therefore outlive the results. The character tests compare ASCII ranges
 * directly, so they do not depend on the locale and bytes outside ASCII match none of them.
 * filter_backtrace() walks a text line by line and relies on match_frame_line() to tell frames
 * from other lines; the remaining matchers each judge one whole text.
 */
#include "utils/polyglot_error_text.h"

#include <cstddef>

namespace shcore::polyglot {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_word(char c) { return is_letter(c) || is_digit(c) || c == '_'; }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of the run of digits that starts at `begin` (begin itself when there is none).
std::size_t digits_end(std::string_view text, std::size_t begin) {
  while (begin < text.size() && is_digit(text[begin])) ++begin;
  return begin;
}

bool has_line_end(std::string_view text) { return text.find_first_of("\n\r") != npos; }

}  // namespace

std::optional<Frame_line> match_frame_line(std::string_view text) {
  if (text.empty() || text[0] != '<' || has_line_end(text)) return std::nullopt;
  std::size_t at = 1;
  while (at < text.size() && is_letter(text[at])) ++at;
  if (at == 1 || text.substr(at, 2) != "> ") return std::nullopt;
  const std::size_t function_begin = at + 2;

  // The location ends at the last ":<digits>:" that has a ")" somewhere after it; the
  // greedy ".+" prefers it whatever the function's end.
  const std::size_t last_paren = text.rfind(')');
  if (last_paren == npos) return std::nullopt;
  std::size_t location_end = npos;
  std::size_t colon = text.rfind(':', last_paren);
  // For "<js> run(app.js:12:30-44)" the last colon fails, since "-" follows its digits, and the
  // one before "12" is accepted, giving function "run" and location "app.js:12". The lower bound
  // also keeps colon - 1 from wrapping.
  while (colon != npos && colon > function_begin) {
    const std::size_t end = digits_end(text, colon + 1);
    if (end > colon + 1 && end < last_paren && text[end] == ':') {
      location_end = end;
      break;
    }
    colon = text.rfind(':', colon - 1);
  }
  if (location_end == npos) return std::nullopt;

  // The lazy function group stops at the first "(" that leaves room for the location.
  const std::size_t open = text.find('(', function_begin);
  // At least one character must stand between the parenthesis and the colon, so "(:12:" is
  // refused.
  if (open == npos || open + 2 > colon) return std::nullopt;
  return Frame_line{text.substr(function_begin, open - function_begin),
                    text.substr(open + 1, location_end - open - 1)};
}

std::optional<Error_text> match_error_text(std::string_view text) {
  std::size_t type_end = 0;
  while (type_end < text.size() && is_word(text[type_end])) ++type_end;
  // Five is the length of "error" alone, which is itself a valid type. The colon must be followed
  // by one more character, the blank.
  if (type_end < 5 || type_end + 1 >= text.size() || text[type_end] != ':') return std::nullopt;
  constexpr std::string_view kError = "error";
  for (std::size_t i = 0; i < kError.size(); ++i) {
    if (lower(text[type_end - kError.size() + i]) != kError[i]) return std::nullopt;
  }
  if (!is_blank(text[type_end + 1])) return std::nullopt;
  const std::string_view rest = text.substr(type_end + 2);
  // The blank may itself be a line end, but the text after it may not contain one.
  if (has_line_end(rest)) return std::nullopt;
  return Error_text{text.substr(0, type_end), rest};
}

std::optional<Syntax_error_rest> match_syntax_error_rest(std::string_view text) {
  // One line end at most, and only where the blank before the message stands.
  const std::size_t line_end = text.find_first_of("\n\r");
  if (line_end != npos && text.find_first_of("\n\r", line_end + 1) != npos) return std::nullopt;

  // The greedy source group takes the last colon from which the rest matches.
  std::size_t colon = text.rfind(':');
  // For "app.js:3:7-9 Bad" the colon before "7" fails because no second colon follows its digits;
  // the one before "3" succeeds, the "-9" is skipped, and the groups are "app.js", "3" and "Bad".
  while (colon != npos) {
    const std::size_t line_digits_end = digits_end(text, colon + 1);
    if (colon < line_end && line_digits_end > colon + 1 && line_digits_end < text.size() &&
        text[line_digits_end] == ':') {
      const std::size_t column_end = digits_end(text, line_digits_end + 1);
      std::size_t blank = column_end;
      if (blank + 1 < text.size() && text[blank] == '-' && is_digit(text[blank + 1])) {
        blank = digits_end(text, blank + 1);
      }
      if (column_end > line_digits_end + 1 && blank < text.size() && is_blank(text[blank]) &&
          (line_end == npos || line_end == blank)) {
        return Syntax_error_rest{text.substr(0, colon),
                                 text.substr(colon + 1, line_digits_end - colon - 1),
                                 text.substr(blank + 1)};
      }
    }
    // Without this stop, colon - 1 would wrap to npos and the search would start again from the
    // end for ever.
    if (colon == 0) break;
    colon = text.rfind(':', colon - 1);
  }
  return std::nullopt;
}

std::optional<Source_location> match_source_location(std::string_view text) {
  if (text.empty() || text.back() != ')' || has_line_end(text)) return std::nullopt;
  std::size_t colon = text.size() - 1;
  while (colon > 0 && is_digit(text[colon - 1])) --colon;
  // Refuses a text with no digits before the closing parenthesis, and one where they reach back to
  // the start, which leaves no room for the colon.
  if (colon == 0 || colon == text.size() - 1) return std::nullopt;
  --colon;
  if (text[colon] != ':') return std::nullopt;
  // Taking the first parenthesis keeps later ones inside the source: "f(a(1).js:7)" gives
  // "a(1).js".
  const std::size_t open = text.find('(');
  if (open == npos || open + 2 > colon) return std::nullopt;
  return Source_location{text.substr(open + 1, colon - open - 1),
                         text.substr(colon + 1, text.size() - colon - 2)};
}

std::optional<std::uint64_t> parse_line_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a further 5 gives
    // exactly the 64-bit maximum and is accepted, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string> filter_backtrace(std::string_view text, std::string* first_line,
                                          std::int64_t* column, std::string* source_line) {
  std::vector<std::string> frames;
  std::string_view earlier_line;
  bool first = true;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == npos) end = text.size();
    const std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;

    if (first && first_line != nullptr) {
      *first_line = line;
      first = false;
      continue;
    }
    first = false;
    if (const auto frame = match_frame_line(line)) {
      // An internal frame is dropped here but still counts as a frame, so it never becomes the
      // source line.
      if (!frame->location.starts_with("(internal)")) {
        std::string entry(frame->function);
        entry.append("(").append(frame->location).append(")");
        frames.push_back(std::move(entry));
      }
    } else if (column != nullptr && !line.empty() && line.back() == '^') {
      *column = static_cast<std::int64_t>(line.size()) - 1;
      // A line of three spaces and a caret gives column 3 and takes the line remembered before it.
      // A later caret line overwrites both.
      if (source_line != nullptr) *source_line = earlier_line;
    } else {
      earlier_line = line;
    }
  }
  return frames;
}

}  // namespace shcore::polyglot
