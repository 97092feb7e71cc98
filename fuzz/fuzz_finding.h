// What the fuzz targets report when an input breaks a property of the code they drive:
// the property on standard error, then an abort, which libFuzzer records as a crash with
// the input as its reproducer.
#ifndef FUZZ_FUZZ_FINDING_H_
#define FUZZ_FUZZ_FINDING_H_

#include <cstdio>
#include <cstdlib>

namespace quarn_fuzz {

[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

// A property that must hold for every input.
inline void expect(bool holds, const char* what) {
  if (!holds) finding(what);
}

}  // namespace quarn_fuzz

#endif  // FUZZ_FUZZ_FINDING_H_
