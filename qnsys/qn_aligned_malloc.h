// Heap blocks aligned to a boundary of the caller's choice.
//
// Threads: as the system allocator.
#ifndef QNSYS_QN_ALIGNED_MALLOC_H_
#define QNSYS_QN_ALIGNED_MALLOC_H_

#include <cstddef>

// A block of size bytes whose address is a multiple of alignment, released with
// qn_aligned_free; NULL with errno EINVAL when alignment is not a power of two multiple of
// sizeof(void*), or ENOMEM when the memory is not there.
[[nodiscard]] void* qn_aligned_malloc(std::size_t size, std::size_t alignment);

// Releases a block of qn_aligned_malloc; NULL is ignored.
void qn_aligned_free(void* block);

#endif  // QNSYS_QN_ALIGNED_MALLOC_H_
