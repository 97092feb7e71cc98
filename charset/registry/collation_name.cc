/*
 * Builds the key for collation lookups: at most kMaxLength bytes, lowercased through latin1's
 * table, so names differing only in case match; null text gives an empty name.
 */
#include <algorithm>
#include <cstring>

#include "qn_charsets.h"
#include "qn_collation.h"

namespace quarn::collation {

Name::Name(const char* text) : Name(text, text == nullptr ? 0 : std::strlen(text)) {}

Name::Name(const char* text, std::size_t length) {
  if (text != nullptr) length_ = std::min(length, kMaxLength);
  const uint8_t* lower = qn_charset_latin1.lower_map;
  for (std::size_t i = 0; i < length_; ++i) {
    normalized_[i] = static_cast<char>(lower[static_cast<unsigned char>(text[i])]);
  }
  normalized_[length_] = '\0';
}

}  // namespace quarn::collation
