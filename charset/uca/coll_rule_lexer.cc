// The tokens of a tailoring rule text.
#include <cstdint>

#include "uca/coll_rules.h"
#include "unicode/utf8_codec.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void set(QN_COLL_TOKEN* token, QN_COLL_TOKEN_KIND kind, const char* position) {
  token->kind = kind;
  token->position = position;
}

// "[" up to its matching "]"; an option left open runs to the end of the text.
void lex_option(QN_COLL_TOKEN* token, const char* p) {
  int depth = 0;
  for (; p != token->end; ++p) {
    if (*p == '[') ++depth;
    if (*p == ']' && --depth == 0) return set(token, QN_TOKEN_OPTION, p + 1);
  }
  set(token, QN_TOKEN_ERROR, token->end);
}

// "\u" and every hexadecimal digit after it (the value kept in 32 bits); else a backslash.
void lex_backslash(QN_COLL_TOKEN* token, const char* p) {
  if (token->end - p < 3 || p[1] != 'u' || hex_value(p[2]) < 0) {
    token->code = '\\';
    return set(token, QN_TOKEN_CHAR, p + 1);
  }
  uint32_t code = 0;
  for (p += 2; p != token->end && hex_value(*p) >= 0; ++p) {
    code = code * 16 + static_cast<uint32_t>(hex_value(*p));
  }
  token->code = static_cast<int32_t>(code);
  set(token, QN_TOKEN_CHAR, p);
}

// One UTF-8 character of two or three bytes; anything else is an error left unconsumed.
void lex_utf8(QN_COLL_TOKEN* token, const char* p) {
  uint32_t code = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  const int length = quarn::charset::utf8::decode<quarn::charset::utf8::Form::mb3>(
      &code, bytes, reinterpret_cast<const uint8_t*>(token->end));
  if (length <= 0) return set(token, QN_TOKEN_ERROR, p);
  token->code = static_cast<int32_t>(code);
  set(token, QN_TOKEN_CHAR, p + length);
}

}  // namespace

void qn_coll_rule_lex(QN_COLL_TOKEN* token) {
  const char* p = token->position;
  token->previous = p;
  while (p != token->end && is_blank(*p)) ++p;
  if (p == token->end) return set(token, QN_TOKEN_END, p);

  const unsigned char c = static_cast<unsigned char>(*p);
  switch (c) {
    case '&':
      return set(token, QN_TOKEN_RESET, p + 1);
    case '<': {
      token->level = 1;
      for (++p; token->level < 4 && p != token->end && *p == '<'; ++p) ++token->level;
      return set(token, QN_TOKEN_SHIFT, p);
    }
    case '=':
      token->level = 0;
      return set(token, QN_TOKEN_SHIFT, p + 1);
    case '/':
      return set(token, QN_TOKEN_EXTEND, p + 1);
    case '|':
      return set(token, QN_TOKEN_CONTEXT, p + 1);
    case '[':
      return lex_option(token, p);
    case '\\':
      return lex_backslash(token, p);
    default:
      break;
  }
  if (c >= 0x80) return lex_utf8(token, p);
  if (c >= '!' && c <= '~') {
    token->code = c;
    return set(token, QN_TOKEN_CHAR, p + 1);
  }
  set(token, QN_TOKEN_ERROR, p);
}
