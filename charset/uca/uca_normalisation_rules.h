// Rules that 9.0.0 tailorings add so that precomposed characters follow the characters they
// decompose into (a tailored "æ" makes U+01E3 equal to "æ" followed by U+0304).
#ifndef CHARSET_UCA_UCA_NORMALISATION_RULES_H_
#define CHARSET_UCA_UCA_NORMALISATION_RULES_H_

#include "uca/coll_rules.h"

namespace quarn::charset::uca {

// For each rule of the text that tailors one code point X (with every_rule, each rule through
// its chars[0]), every canonical decomposition that starts with X's own decomposition (or X),
// apart from marks of another combining class in between, gets the rule "X, the kept marks,
// the rest = the precomposed character", unless a rule already tailors that character. False
// when the rule list cannot grow.
[[nodiscard]] bool add_normalisation_rules(QN_TAILORING_RULES* rules, bool every_rule);

// The decomposition step of collations that normalise: for every canonical decomposition of
// two or more code points whose later code points hold the chars[0] of a rule of the text, the
// rule "decomposition = precomposed character", unless a rule already tailors that character.
// Nothing when the text has no rule. False when the rule list cannot grow.
[[nodiscard]] bool add_decomposition_rules(QN_TAILORING_RULES* rules);

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_NORMALISATION_RULES_H_
