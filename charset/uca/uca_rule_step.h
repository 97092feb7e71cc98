// One tailoring rule applied to a copy under construction: the cells it writes (a code point's
// slot or a contraction's node), the reset's weights and the shift.
#ifndef CHARSET_UCA_UCA_RULE_STEP_H_
#define CHARSET_UCA_UCA_RULE_STEP_H_

#include <cstdint>

#include "uca/coll_rules.h"
#include "uca/uca_data.h"

namespace quarn::charset::uca {

// Runtime error numbers of rules that cannot be applied.
inline constexpr uint32_t kResetBeforePrimaryIgnorable = 86;
inline constexpr uint32_t kResetBeforeTertiaryIgnorable = 87;
inline constexpr uint32_t kShiftOutOfRange = 88;
inline constexpr uint32_t kResetOutOfRange = 89;
inline constexpr uint32_t kResetBeforeSecondaryIgnorable = 91;

// 0 when the rule was applied, else one of the numbers above. upper_first: the collation sorts
// upper case first (9.0.0, three levels), so tailored weights carry case marks.
[[nodiscard]] uint32_t apply_rule(QN_UCA_DATA* copy, const QN_TAILORING_RULE& rule,
                                  QN_SHIFT_METHOD shift_method, bool upper_first);

// Code points in a zero-terminated list of QN_TAILORING_LENGTH.
[[nodiscard]] inline size_t sequence_length(const uint64_t* codes) {
  size_t n = 0;
  while (n < QN_TAILORING_LENGTH && codes[n] != 0) ++n;
  return n;
}

// Whether the rule tailors a contraction (or a code point after a context) rather than one
// code point. A tailored U+0000 ("\u0") ends the list: what follows it in a contraction is
// not part of the rule.
[[nodiscard]] inline bool is_contraction_rule(const QN_TAILORING_RULE& rule) {
  return rule.with_context ? rule.chars[1] != 0 : sequence_length(rule.chars) >= 2;
}

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_RULE_STEP_H_
