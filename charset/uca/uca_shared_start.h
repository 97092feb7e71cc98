// Where a compare of two utf8mb4 texts may begin: after their shared valid characters, backed
// up to the end of one that belongs to no contraction and gives no context (its bits are
// clear), so that no weight of the shared part depends on what follows it. The scanners look
// up contractions only where the data has them, and so does this.
#ifndef CHARSET_UCA_UCA_SHARED_START_H_
#define CHARSET_UCA_UCA_SHARED_START_H_

#include <cstddef>
#include <cstdint>

#include "uca/uca_data.h"
#include "unicode/shared_prefix.h"
#include "unicode/utf8_codec.h"

namespace quarn::charset::uca {

[[nodiscard]] inline size_t shared_start_utf8mb4(const QN_UCA_DATA* data, const uint8_t* a,
                                                 const uint8_t* b, size_t length) {
  if (data == nullptr) return 0;
  const size_t shared = shared_characters_length<utf8::Form::mb4>(a, b, length);
  if (!data->has_contractions) return shared;
  if (data->contraction_flags == nullptr) return 0;
  // At most a few characters back: past that, the walk from the start is as cheap.
  size_t end = shared;
  for (int tries = 0; tries < 8 && end > 0; ++tries) {
    size_t start = end - 1;
    while (start > 0 && utf8::is_continuation(a[start])) --start;
    uint32_t code = 0;
    if (utf8::decode<utf8::Form::mb4>(&code, a + start, a + end) <= 0) return 0;
    if (data->contraction_flags[code % QN_CONTRACTION_FLAGS_SIZE] == 0) return end;
    end = start;
  }
  return 0;
}

}  // namespace quarn::charset::uca

#endif  // CHARSET_UCA_UCA_SHARED_START_H_
