// The recursion limit of the wildcard matchers.
#ifndef CHARSET_WILDCARD_WILDCARD_DEPTH_H_
#define CHARSET_WILDCARD_WILDCARD_DEPTH_H_

#include "qn_charsets.h"

namespace quarn::charset {

// Deep enough for any sensible pattern, shallow enough for a 256 KiB thread stack.
inline constexpr int kWildcardDepthLimit = 256;

// Whether a matcher must give up (answer -1) before recursion level depth (1 at the top).
[[nodiscard]] inline bool wildcard_depth_refused(int depth) {
  return depth > kWildcardDepthLimit ||
         (qn_string_stack_guard != nullptr && qn_string_stack_guard(depth) != 0);
}

}  // namespace quarn::charset

#endif  // CHARSET_WILDCARD_WILDCARD_DEPTH_H_
