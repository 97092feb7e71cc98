// Number parsing from untrusted text: the stop position stays inside the input and the
// error out-argument holds only the values the parsers document.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/exact_copy.h"
#include "fuzz/fuzz_finding.h"
#include "qn_numbers.h"

namespace {

void check_strtod(const char* text, std::size_t size) {
  const char* end = text + size;
  // Starts at a value the check below rejects, so a parser that leaves error unset is caught.
  int error = -7;
  const double value = qn_strtod(text, &end, &error);
  quarn_fuzz::expect(end >= text && end <= text + size, "qn_strtod: end outside the input");
  quarn_fuzz::expect(error == 0 || error == EOVERFLOW, "qn_strtod: an undocumented error");
  // A stop position still at text means that no number was read, and the value must then be zero.
  quarn_fuzz::expect(end != text || value == 0.0, "qn_strtod: a value without a number");
}

// A non-null end carries the input's limit in and the stop position out. With a null end no stop
// position comes back, so text_end stands in and the range check holds trivially.
void check_strtoll10(const char* text, const char* text_end, const char** end) {
  int error = -7;
  const long long value = qn_strtoll10(text, end, &error);
  const char* stop = end != nullptr ? *end : text_end;
  quarn_fuzz::expect(stop >= text && stop <= text_end, "qn_strtoll10: end outside the input");
  quarn_fuzz::expect(error == 0 || error == -1 || error == EDOM || error == ERANGE,
                     "qn_strtoll10: an undocumented error");
  quarn_fuzz::expect(error != EDOM || value == 0, "qn_strtoll10: EDOM with a value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto exact = quarn_fuzz::exact_copy(data, size);
  check_strtod(exact.get(), size);
  const char* end = exact.get() + size;
  check_strtoll10(exact.get(), exact.get() + size, &end);

  // The call with a null end passes no limit, so the text needs a terminating NUL. A zero byte
  // inside the input ends it sooner, which is why strlen and not size gives the end.
  const auto terminated = std::make_unique<char[]>(size + 1);
  std::memcpy(terminated.get(), data, size);
  terminated[size] = '\0';
  check_strtoll10(terminated.get(), terminated.get() + std::strlen(terminated.get()), nullptr);
  return 0;
}
