// A heap copy of exactly an input's bytes, so that the address sanitizer reports a read at
// or past its end.
#ifndef FUZZ_EXACT_COPY_H_
#define FUZZ_EXACT_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quarn_fuzz {

inline std::unique_ptr<char[]> exact_copy(const uint8_t* bytes, size_t size) {
  auto copy = std::make_unique<char[]>(size);
  if (size > 0) std::memcpy(copy.get(), bytes, size);
  return copy;
}

}  // namespace quarn_fuzz

#endif  // FUZZ_EXACT_COPY_H_
