// LIKE matching of untrusted patterns and texts in the charset the first two bytes choose:
// the third byte gives the pattern's length, the rest after the pattern is the text. The
// matcher answers -1, 0 or 1 (a pattern whose backtracking grows exponentially shows as a
// time-out), and the bounds stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/exact_copy.h"
#include "fuzz/fuzz_finding.h"
#include "qn_charset_info.h"
#include "tests/fuzz/fuzz_records.h"

namespace {

using quarn_fuzz::expect;

void bounds(const CHARSET_INFO& cs, const char* pattern, size_t length, size_t result_length) {
  // Exact heap buffers, so that a write past them is reported.
  const auto min = std::make_unique<char[]>(result_length);
  const auto max = std::make_unique<char[]>(result_length);
  size_t min_length = result_length + 1;
  size_t max_length = result_length + 1;
  const bool unusable =
      cs.collation_ops->like_bounds(&cs, pattern, length, '\\', '_', '%', result_length, min.get(),
                                    max.get(), &min_length, &max_length);
  // True says the bounds are unusable (an undecodable pattern): nothing is promised of them.
  if (unusable) return;
  expect(min_length <= result_length && max_length <= result_length,
         "like_bounds lengths beyond the result length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [cs, rest, length] = charset_fuzz::choose_record(data, size);
  if (cs == nullptr || length == 0) return 0;
  const size_t pattern_length = rest[0] < length - 1 ? rest[0] : length - 1;
  const size_t text_length = length - 1 - pattern_length;
  const auto pattern = quarn_fuzz::exact_copy(rest + 1, pattern_length);
  const auto text = quarn_fuzz::exact_copy(rest + 1 + pattern_length, text_length);

  const int match =
      cs->collation_ops->wildcmp(cs, text.get(), text.get() + text_length, pattern.get(),
                                 pattern.get() + pattern_length, '\\', '_', '%');
  expect(match == -1 || match == 0 || match == 1, "wildcmp answered other than -1, 0 or 1");

  for (const size_t result_length : {pattern_length, pattern_length * cs->max_char_bytes + 8}) {
    bounds(*cs, pattern.get(), pattern_length, result_length);
  }
  return 0;
}
