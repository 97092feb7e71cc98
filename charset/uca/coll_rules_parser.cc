// The grammar of tailoring rule texts and the error text of a malformed one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "uca/coll_rules.h"

namespace {

// Runtime error number of a malformed rule text.
constexpr uint32_t kRuleSyntaxError = 85;
// Bytes of the text, from where the failing token's scan began, shown in the error.
constexpr int kExcerptBytes = 29;
// The argument is cut at this many bytes.
constexpr size_t kArgumentLimit = 190;

// Holding a member pointer instead of a value lets one table serve each data version: the position
// is read from whichever QN_UCA_DATA the options selected.
struct Logical_position {
  const char* name;
  uint64_t QN_UCA_DATA::*code;
};

// The names keep their brackets because option_text returns them too, and is_option compares whole
// names, so inner spacing must match exactly.
constexpr Logical_position kLogicalPositions[] = {
    {"[first non-ignorable]", &QN_UCA_DATA::first_non_ignorable},
    {"[last non-ignorable]", &QN_UCA_DATA::last_non_ignorable},
    {"[first primary ignorable]", &QN_UCA_DATA::first_primary_ignorable},
    {"[last primary ignorable]", &QN_UCA_DATA::last_primary_ignorable},
    {"[first secondary ignorable]", &QN_UCA_DATA::first_secondary_ignorable},
    {"[last secondary ignorable]", &QN_UCA_DATA::last_secondary_ignorable},
    {"[first tertiary ignorable]", &QN_UCA_DATA::first_tertiary_ignorable},
    {"[last tertiary ignorable]", &QN_UCA_DATA::last_tertiary_ignorable},
    {"[first trailing]", &QN_UCA_DATA::first_trailing},
    {"[last trailing]", &QN_UCA_DATA::last_trailing},
    {"[first variable]", &QN_UCA_DATA::first_variable},
    {"[last variable]", &QN_UCA_DATA::last_variable},
};

struct Before_option {
  const char* name;
  uint64_t level;
};

constexpr Before_option kBeforeOptions[] = {
    {"[before primary]", 1},    {"[before 1]", 1}, {"[before secondary]", 2},
    {"[before 2]", 2},          {"[before tertiary]", 3}, {"[before 3]", 3},
    {"[before quaternary]", 4}, {"[before 4]", 4},
};

// The text of an option token (from its "[" to its "]").
std::string_view option_text(const QN_COLL_TOKEN& token) {
  // The scan may have started at blanks before the bracket. The loop has no end check, so the
  // token must be of kind QN_TOKEN_OPTION, which guarantees a "[".
  const char* begin = token.previous;
  while (*begin != '[') ++begin;
  return {begin, static_cast<size_t>(token.position - begin)};
}

// Letter case is ignored. Sizes are compared first because the option is not terminated at its "]"
// and a mere prefix must not match.
bool is_option(const QN_COLL_TOKEN& token, std::string_view name) {
  const std::string_view text = option_text(token);
  return text.size() == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0;
}

// The copied lookahead carries position and end, so the next scan resumes right after it. At the
// end of the text the lexer yields QN_TOKEN_END again without moving.
void advance(QN_COLL_PARSER* parser) {
  parser->token = parser->lookahead;
  qn_coll_rule_lex(&parser->lookahead);
}

// Returns false so that a caller can record the message and give up in one statement. The format
// must take exactly one string; long messages are truncated.
bool fail(QN_COLL_PARSER* parser, const char* format, const char* what) {
  std::snprintf(parser->message, sizeof parser->message, format, what);
  return false;
}

// Zero marks a free slot. The result is n when the array is full, so callers must check it before
// writing.
size_t free_slot(const uint64_t* codes, size_t n) {
  size_t i = 0;
  while (i < n && codes[i] != 0) ++i;
  return i;
}

// The options before the first reset.
bool parse_options(QN_COLL_PARSER* parser) {
  QN_TAILORING_RULES* rules = parser->rules;
  // When options repeat, the last one wins. They must come before the first reset because
  // parse_reset reads both the data version and the shift method.
  for (; parser->token.kind == QN_TOKEN_OPTION; advance(parser)) {
    if (is_option(parser->token, "[version 4.0.0]")) {
      rules->uca = &qn_uca_400_data;
    } else if (is_option(parser->token, "[version 5.2.0]")) {
      rules->uca = &qn_uca_520_data;
    } else if (is_option(parser->token, "[shift-after-method expand]")) {
      rules->shift_method = QN_SHIFT_EXPAND;
    } else if (is_option(parser->token, "[shift-after-method simple]")) {
      rules->shift_method = QN_SHIFT_SIMPLE;
    } else {
      // No message is set here, so format_error reports "Syntax error" with an excerpt starting at
      // this option.
      return false;
    }
  }
  return true;
}

// The reset of a group: "[before N]", then a logical position or characters.
bool parse_reset(QN_COLL_PARSER* parser) {
  QN_TAILORING_RULE& rule = parser->rule;
  if (parser->token.kind == QN_TOKEN_OPTION) {
    // An option that matches no entry stays current and is tried as a logical position below. The
    // break is needed because advance has replaced the token, which may no longer be an option.
    for (const Before_option& option : kBeforeOptions) {
      if (is_option(parser->token, option.name)) {
        rule.before_level = option.level;
        advance(parser);
        break;
      }
    }
  }
  if (parser->token.kind == QN_TOKEN_OPTION) {
    const auto position =
        std::find_if(std::begin(kLogicalPositions), std::end(kLogicalPositions),
                     [parser](const Logical_position& p) { return is_option(parser->token, p.name); });
    if (position == std::end(kLogicalPositions)) return false;
    rule.base[0] = parser->rules->uca->*(position->code);
    advance(parser);
  } else if (!qn_coll_rule_scan_chars(parser, rule.base, QN_TAILORING_LENGTH, "Expansion")) {
    return false;
  }
  // The older versions place "[before 1]" and expanding shifts after the last non-ignorable.
  const QN_UCA_DATA* uca = parser->rules->uca;
  if ((parser->rules->shift_method == QN_SHIFT_EXPAND || rule.before_level == 1) &&
      uca->version != QN_UCA_900) {
    // The extra element follows the reset sequence: with "& [before 1] a" the base becomes 0x61,
    // then last_non_ignorable. A reset of six characters leaves no slot and is rejected here.
    const size_t slot = free_slot(rule.base, QN_TAILORING_LENGTH);
    if (slot == QN_TAILORING_LENGTH) return fail(parser, "%s is too long", "Expansion");
    rule.base[slot] = uca->last_non_ignorable;
  }
  return true;
}

// Distances add up along a chain, and a stronger shift clears the weaker ones. In "& a < b << c <
// d" diff is 1,0,0,0 for b, 1,1,0,0 for c and 2,0,0,0 for d.
void apply_shift_level(QN_TAILORING_RULE& rule, int32_t level) {
  if (level == 0) return;  // "=": the distance of the rule before
  ++rule.diff[level - 1];
  for (int i = level; i < 4; ++i) rule.diff[i] = 0;
}

bool parse_group(QN_COLL_PARSER* parser) {
  advance(parser);
  // Each group starts from zeros: free base slots, no distance and no before level left over from
  // the previous group.
  parser->rule = QN_TAILORING_RULE{};
  if (!parse_reset(parser)) return false;
  if (parser->token.kind != QN_TOKEN_SHIFT) return fail(parser, "%s expected", "Shift");
  while (parser->token.kind == QN_TOKEN_SHIFT) {
    // The level is read before advance, which overwrites the current token.
    apply_shift_level(parser->rule, parser->token.level);
    advance(parser);
    if (!qn_coll_rule_scan_shift(parser)) return false;
  }
  return true;
}

void format_error(const QN_COLL_PARSER& parser) {
  QN_CHARSET_ERRMSG* errmsg = parser.rules->errmsg;
  if (errmsg == nullptr) return;
  const QN_COLL_TOKEN& token = parser.token;
  // The precision limits the excerpt to the rest of the text, which need not be zero-terminated.
  const int excerpt = static_cast<int>(std::min<ptrdiff_t>(kExcerptBytes, token.end - token.previous));
  const char* name = parser.rules->collation_name != nullptr ? parser.rules->collation_name : "";
  errmsg->code = kRuleSyntaxError;
  std::snprintf(errmsg->argument, kArgumentLimit, "%s at '%.*s' for COLLATION : %s",
                parser.message[0] != '\0' ? parser.message : "Syntax error", excerpt,
                token.previous, name);
  errmsg->argument[kArgumentLimit] = '\0';
}

}  // namespace

// Clearing the pointer and the counts lets the list be freed again or appended to afterwards.
void qn_tailoring_rules_free(QN_TAILORING_RULES* rules) {
  std::free(rules->rules);
  rules->rules = nullptr;
  rules->count = rules->capacity = 0;
}

bool qn_tailoring_rules_append(QN_TAILORING_RULES* rules, const QN_TAILORING_RULE& rule) {
  if (rules->count >= rules->capacity) {
    const int64_t capacity = rules->count + 129;
    // On failure the old array is still owned by rules, so its pointer is replaced only after the
    // check. The rule argument must not refer into the array, since realloc may move it before the
    // copy below.
    void* grown = std::realloc(rules->rules, static_cast<size_t>(capacity) * sizeof rule);
    if (grown == nullptr) return false;
    rules->rules = static_cast<QN_TAILORING_RULE*>(grown);
    rules->capacity = capacity;
  }
  rules->rules[rules->count++] = rule;
  return true;
}

bool qn_coll_rule_scan_chars(QN_COLL_PARSER* parser, uint64_t* codes, size_t n, const char* name) {
  if (parser->token.kind != QN_TOKEN_CHAR) return fail(parser, "%s expected", "Character");
  // Starting at the first free slot makes an extension append to the reset: for "& a < b/c" the
  // base grows from 0x61 to 0x61, 0x63.
  for (size_t slot = free_slot(codes, n); parser->token.kind == QN_TOKEN_CHAR; ++slot) {
    if (slot >= n) return fail(parser, "%s is too long", name);
    codes[slot] = static_cast<uint32_t>(parser->token.code);
    advance(parser);
  }
  return true;
}

bool qn_coll_rule_scan_shift(QN_COLL_PARSER* parser) {
  QN_TAILORING_RULE& rule = parser->rule;
  // Only the characters are cleared. The base, distances and before level carry over from earlier
  // shifts of the chain.
  std::memset(rule.chars, 0, sizeof rule.chars);
  if (!qn_coll_rule_scan_chars(parser, rule.chars, QN_TAILORING_LENGTH, "Contraction")) {
    return false;
  }
  // A context or an extension belongs to this rule only, not to the rest of the chain.
  const QN_TAILORING_RULE kept = rule;
  if (parser->token.kind == QN_TOKEN_CONTEXT) {
    advance(parser);
    rule.with_context = true;
    // chars[0] holds the context, so five slots remain: "b|c" gives b, c.
    if (!qn_coll_rule_scan_chars(parser, rule.chars + 1, QN_TAILORING_LENGTH - 1, "context")) {
      return false;
    }
  }
  // A context must precede an extension. In "b/c|d" the "|" is left over, ends the group and is
  // reported as "EOF expected".
  if (parser->token.kind == QN_TOKEN_EXTEND) {
    advance(parser);
    if (!qn_coll_rule_scan_chars(parser, rule.base, QN_TAILORING_LENGTH, "Expansion")) {
      return false;
    }
  }
  if (!qn_tailoring_rules_append(parser->rules, rule)) return false;
  // The next shift of the chain sees the reset without this extension and with_context as it was.
  rule = kept;
  return true;
}

bool qn_coll_rules_parse(const char* text, size_t length, QN_TAILORING_RULES* rules) {
  // Zero initialization leaves the message empty, which format_error takes to mean that no
  // specific reason was recorded.
  QN_COLL_PARSER parser{};
  parser.rules = rules;
  parser.token.position = text;
  parser.token.end = text + length;
  qn_coll_rule_lex(&parser.token);
  // The copy gives the lookahead its start and end, so both tokens are valid before the grammar
  // looks at them.
  parser.lookahead = parser.token;
  qn_coll_rule_lex(&parser.lookahead);

  bool parsed = parse_options(&parser);
  // An empty or blank text succeeds with no rules. A group stops at the first token that is not a
  // shift, so anything but "&" or the end is an error here.
  while (parsed && parser.token.kind != QN_TOKEN_END) {
    parsed = parser.token.kind == QN_TOKEN_RESET ? parse_group(&parser)
                                                 : fail(&parser, "%s expected", "EOF");
  }
  if (!parsed) format_error(parser);
  return parsed;
}
