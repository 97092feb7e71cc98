// The tailoring rules of a Unicode collation: the token scanner, the parser and the rule list
// that the tailoring step applies.
//
// Rule text grammar, in short:
//   [version 4.0.0] [version 5.2.0] [shift-after-method expand|simple]   (options, first)
//   & [before N] reset  < x << y <<< z <<<< w = v ...                    (reset groups)
// A reset is characters or a logical position such as [last variable]; a shifted item is up to
// six characters (a contraction), optionally with a previous context ("b|c": c after b) and an
// extension ("b/c": b as if the reset were followed by c).
//
// Parsing writes nothing but the rule list and, on failure, the error record.
#ifndef CHARSET_UCA_COLL_RULES_H_
#define CHARSET_UCA_COLL_RULES_H_

#include <cstddef>
#include <cstdint>

#include "qn_charset_info.h"
#include "uca/uca_data.h"

enum QN_COLL_TOKEN_KIND : uint32_t {
  QN_TOKEN_END = 0,
  QN_TOKEN_SHIFT = 1,
  QN_TOKEN_RESET = 4,
  QN_TOKEN_CHAR = 5,
  QN_TOKEN_ERROR = 6,
  QN_TOKEN_OPTION = 7,
  QN_TOKEN_EXTEND = 8,
  QN_TOKEN_CONTEXT = 9,
};

struct QN_COLL_TOKEN {
  QN_COLL_TOKEN_KIND kind;
  const char* position;  // just after the token: where the next scan starts
  const char* end;       // end of the rule text
  const char* previous;  // where the scan of this token started (before any blank)
  int32_t level;         // shift strength: 0 for "=", 1 to 4 for "<" to "<<<<"
  int32_t code;          // code point of a character token
};

inline constexpr unsigned QN_TAILORING_LENGTH = 6;

struct QN_TAILORING_RULE {
  uint64_t base[QN_TAILORING_LENGTH];   // the reset sequence, zero-terminated when shorter
  uint64_t chars[QN_TAILORING_LENGTH];  // the tailored code point, or a contraction
  int32_t diff[4];       // primary, secondary, tertiary, quaternary distance from the reset
  uint64_t before_level;  // 0, or 1 to 4 from "[before N]"
  bool with_context;      // chars[0] precedes the tailored chars[1]
};

enum QN_SHIFT_METHOD : uint32_t {
  QN_SHIFT_SIMPLE = 0,
  QN_SHIFT_EXPAND = 1,
};

struct QN_TAILORING_RULES {
  const QN_UCA_DATA* uca;  // the base data; "[version]" options replace it
  int64_t count;
  int64_t capacity;
  QN_TAILORING_RULE* rules;  // in text order, which is the order of application; malloc'd
  QN_CHARSET_LOADER* loader;
  QN_CHARSET_ERRMSG* errmsg;
  QN_SHIFT_METHOD shift_method;
  const char* collation_name;  // named in the text of a parse error
};

// Releases the rule array (the structure itself belongs to the caller).
void qn_tailoring_rules_free(QN_TAILORING_RULES* rules);

// Appends a rule, growing the array by 129 rules when it is full; false when it cannot grow.
bool qn_tailoring_rules_append(QN_TAILORING_RULES* rules, const QN_TAILORING_RULE& rule);

// Scans the token that starts at token->position (blanks skipped).
void qn_coll_rule_lex(QN_COLL_TOKEN* token);

inline constexpr size_t QN_COLL_PARSER_MESSAGE_SIZE = 128;

struct QN_COLL_PARSER {
  QN_COLL_TOKEN token;      // the current token
  QN_COLL_TOKEN lookahead;  // always the token after it
  QN_TAILORING_RULE rule;   // the rule being built
  QN_TAILORING_RULES* rules;
  char message[QN_COLL_PARSER_MESSAGE_SIZE];  // empty, or what went wrong
};

// Reads a run of character tokens into the free (zero) slots of codes[0..n). True when at
// least one was read and all fitted; else the message says why (name names the array).
bool qn_coll_rule_scan_chars(QN_COLL_PARSER* parser, uint64_t* codes, size_t n, const char* name);

// Reads the tailored part of one shift and appends its rule; false on failure.
bool qn_coll_rule_scan_shift(QN_COLL_PARSER* parser);

// Parses the whole text into rules (whose uca, loader, errmsg and collation_name the caller
// set). True on success. On failure the error record holds number 85 and its argument text;
// the rules already appended stay in the list for the caller to free.
bool qn_coll_rules_parse(const char* text, size_t length, QN_TAILORING_RULES* rules);

#endif  // CHARSET_UCA_COLL_RULES_H_
