#include <algorithm>
#include <cstring>

#include "qn_charsets.h"
#include "qn_collation.h"

namespace quarn::collation {

Name::Name(const char* text) : Name(text, text == nullptr ? 0 : std::strlen(text)) {}

Name::Name(const char* text, std::size_t length) {
  if (text == nullptr) return;
  const uint8_t* lower = qn_charset_latin1.lower_map;
  normalized_.assign(text, std::min(length, kMaxLength));
  for (char& c : normalized_) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
}

}  // namespace quarn::collation
