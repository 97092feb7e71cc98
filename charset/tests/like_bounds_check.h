// The LIKE-bounds property of a collation, for the tests of each collation: for each text t and
// each prefix p of t that ends on a character boundary and holds no '\', '_' or '%',
// like_bounds of p followed by '%' (in the record's encoding; escape '\', one '_', many '%'; result
// length t's characters times max_char_bytes) gives a minimum and a maximum with min <= t <= max
// under compare_pad. A range scan built from the bounds then finds every text that the pattern
// matches. Texts that hold an undecodable sequence are passed over: the bounds are made of
// characters, and such a text may compare by its bytes past them (under the general and _bin
// collations of the Unicode charsets). A text that breaks the property is reported as a test
// failure naming the collation, the text and the prefix in hex.
#ifndef CHARSET_TESTS_LIKE_BOUNDS_CHECK_H_
#define CHARSET_TESTS_LIKE_BOUNDS_CHECK_H_

#include <cstddef>
#include <span>
#include <string>

#include "qn_charset_info.h"

namespace charset_test {

// Checks every prefix of every well-formed text; returns the number of (text, prefix) cases
// checked.
size_t check_like_bounds(const CHARSET_INFO& cs, std::span<const std::string> texts);
// The same for one text.
size_t check_like_bounds(const CHARSET_INFO& cs, const std::string& text);

}  // namespace charset_test

#endif  // CHARSET_TESTS_LIKE_BOUNDS_CHECK_H_
