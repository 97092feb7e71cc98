#include "src/sql_text.h"

namespace quarnrouter::client {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// When a comment starts at pos, the position after it; else pos.
size_t skip_comment(std::string_view text, size_t pos) {
  if (text.substr(pos, 2) == "--") {
    size_t end = text.find('\n', pos + 2);
    return end == std::string_view::npos ? text.size() : end + 1;
  }
  if (text.substr(pos, 2) == "/*") {
    size_t end = text.find("*/", pos + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  return pos;
}

// When a quoted region starts at pos, the position after it (the end of the text when it is
// not closed); else pos.
size_t skip_quoted(std::string_view text, size_t pos) {
  char open = text[pos];
  char close = open == '[' ? ']' : open;
  if (open != '\'' && open != '"' && open != '`' && open != '[') return pos;
  size_t i = pos + 1;
  while (i < text.size()) {
    if (text[i] == close) {
      // A doubled quote stands for itself; brackets have no such escape.
      if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

// Matches a word at pos, ignoring case, and gives the position after it.
std::optional<size_t> match_word(std::string_view text, size_t pos, std::string_view word) {
  if (text.size() - pos < word.size()) return std::nullopt;
  for (size_t i = 0; i < word.size(); ++i) {
    if (to_upper(text[pos + i]) != word[i]) return std::nullopt;
  }
  size_t end = pos + word.size();
  if (end < text.size() && is_word_char(text[end])) return std::nullopt;
  return end;
}

}  // namespace

size_t skip_blanks(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (is_space(text[pos])) {
      ++pos;
      continue;
    }
    size_t after = skip_comment(text, pos);
    if (after == pos) break;
    pos = after;
  }
  return pos;
}

std::string leading_keyword(std::string_view statement) {
  std::string word;
  for (size_t i = skip_blanks(statement, 0); i < statement.size() && is_word_char(statement[i]);
       ++i) {
    word.push_back(to_upper(statement[i]));
  }
  return word;
}

std::optional<size_t> match_show_warnings(std::string_view text, size_t pos) {
  pos = skip_blanks(text, pos);
  auto after_show = match_word(text, pos, "SHOW");
  if (!after_show) return std::nullopt;
  size_t next = skip_blanks(text, *after_show);
  if (next == *after_show) return std::nullopt;
  auto after_warnings = match_word(text, next, "WARNINGS");
  if (!after_warnings) return std::nullopt;
  size_t end = skip_blanks(text, *after_warnings);
  if (end == text.size()) return end;
  if (text[end] == ';') return end + 1;
  return std::nullopt;
}

size_t find_placeholder(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    char c = text[pos];
    if (c == '?') return pos;
    size_t after = skip_quoted(text, pos);
    if (after == pos) after = skip_comment(text, pos);
    pos = after == pos ? pos + 1 : after;
  }
  return text.size();
}

}  // namespace quarnrouter::client
