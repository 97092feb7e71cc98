// Aligned heap blocks.
#include "qnsys/qn_aligned_malloc.h"

#include <cerrno>
#include <cstdlib>

// Allocates with posix_memalign and turns its result into errno, since that function reports
// failure through its return value.
void* qn_aligned_malloc(std::size_t size, std::size_t alignment) {
  void* block = nullptr;
  if (const int failure = posix_memalign(&block, alignment, size); failure != 0) {
    errno = failure;
    return nullptr;
  }
  return block;
}

void qn_aligned_free(void* block) { std::free(block); }
