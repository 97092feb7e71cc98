// Lexical helpers over SQL text: blanks and comments, quoted regions, leading keywords and
// placeholders. They follow the database's own rules: '...' strings with '' inside,
// "..." `...` and [...] identifiers, -- and /* */ comments; a backslash is ordinary.
#ifndef ROUTER_QUARNCLIENT_SRC_SQL_TEXT_H_
#define ROUTER_QUARNCLIENT_SRC_SQL_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarnrouter::client {

// The first position at or after pos that is neither white space nor inside a comment.
[[nodiscard]] size_t skip_blanks(std::string_view text, size_t pos);

// The first word of a statement in upper case ("UPDATE"); empty when it starts otherwise.
[[nodiscard]] std::string leading_keyword(std::string_view statement);

// When the statement at pos is "show warnings" (any case, blanks around), the position after
// it and its ";" if there is one.
[[nodiscard]] std::optional<size_t> match_show_warnings(std::string_view text, size_t pos);

// The position of the next '?' at or after pos that is outside quotes and comments, or
// text.size(). pos must be outside quotes and comments.
[[nodiscard]] size_t find_placeholder(std::string_view text, size_t pos);

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_SQL_TEXT_H_
