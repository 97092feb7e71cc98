// The recursion limit of every recursive wildcard matcher of the library.
//
// A matcher recurses once for every position at which it tries the rest of a pattern after a
// "many" wildcard, so a pattern made of many such wildcards would need a deep stack. A level
// costs a few hundred bytes of stack at most (also under AddressSanitizer), so that
// kMaxWildcardDepth levels fit in a thread stack of 256 KiB. A match that needs a deeper level
// answers -1 (no match), as it does when the embedding program's qn_string_stack_guard refuses a
// level; a match that stays within the limit is not affected.
#ifndef CHARSET_RECORDS_WILDCARD_DEPTH_H_
#define CHARSET_RECORDS_WILDCARD_DEPTH_H_

#include "qn_charsets.h"

namespace quarn::charset {

inline constexpr int kMaxWildcardDepth = 256;

// Checked on entry to every level of a match (depth 1 at the top): true when the level must
// not run.
[[nodiscard]] inline bool wildcard_depth_refused(int depth) {
  return depth > kMaxWildcardDepth ||
         (qn_string_stack_guard != nullptr && qn_string_stack_guard(depth) != 0);
}

}  // namespace quarn::charset

#endif  // CHARSET_RECORDS_WILDCARD_DEPTH_H_
