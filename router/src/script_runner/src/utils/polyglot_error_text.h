// The text shapes in which the engine reports errors, read without regular expressions.
//
// Each matcher accepts exactly the texts that its pattern below accepts as a whole-text,
// case-insensitive ECMAScript match, and gives the same groups, but runs in time linear in
// the text and without recursion, so that a script error of any length is safe to read.
//
//   frame line:          <[a-z]+> (.*?)\((.+:\d+):.*\).*
//   error text:          (\w*Error):\s(.*)
//   syntax-error rest:   (.*):(\d+):(\d+)(-\d+)?\s(.*)
//   source location:     ^.*?\((.+):(\d+)\)$
//
// As in those patterns, "." stands for any byte but a line feed or carriage return, "\s"
// for a blank, tab, line feed, vertical tab, form feed or carriage return.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_TEXT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shcore::polyglot {

struct Frame_line {
  std::string_view function;  // group 1
  std::string_view location;  // group 2: file and line joined by a colon
};

struct Error_text {
  std::string_view type;  // group 1
  std::string_view rest;  // group 2
};

struct Syntax_error_rest {
  std::string_view source;   // group 1
  std::string_view line;     // group 2
  std::string_view message;  // group 5
};

struct Source_location {
  std::string_view source;  // group 1
  std::string_view line;    // group 2
};

[[nodiscard]] std::optional<Frame_line> match_frame_line(std::string_view text);
[[nodiscard]] std::optional<Error_text> match_error_text(std::string_view text);
[[nodiscard]] std::optional<Syntax_error_rest> match_syntax_error_rest(std::string_view text);
[[nodiscard]] std::optional<Source_location> match_source_location(std::string_view text);

// A line number of decimal digits: empty when it does not fit 64 bits unsigned.
[[nodiscard]] std::optional<std::uint64_t> parse_line_number(std::string_view digits);

// Splits a multi-line error text into script frames, "function(file:line)" each, in order;
// frames located in "(internal)" are left out. With `first_line`, the first line goes there
// and only the others are examined. With `column`, a line ending in "^" (a caret under the
// failing column) sets the column to its length minus 1, and `source_line` (when given) to
// the last earlier line that was neither a frame nor a caret line.
std::vector<std::string> filter_backtrace(std::string_view text, std::string* first_line,
                                          std::int64_t* column, std::string* source_line);

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_ERROR_TEXT_H_
