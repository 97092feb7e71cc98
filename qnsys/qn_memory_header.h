// The header in front of every qn_malloc block.
#ifndef QNSYS_QN_MEMORY_HEADER_H_
#define QNSYS_QN_MEMORY_HEADER_H_

#include <cstddef>
#include <cstdint>

#include "qn_psi.h"

namespace qnsys {

inline constexpr std::uint32_t kBlockLive = 1234;
inline constexpr std::uint32_t kBlockReleased = 0xDEAD;

// The caller's pointer is the header's address plus its size, which keeps the system
// allocator's 16-byte alignment.
struct Memory_header {
  std::uint32_t key;    // as the memory service answered at allocation
  std::uint32_t magic;  // kBlockLive, then kBlockReleased
  std::uint64_t size;   // as requested
  QN_PSI_THREAD* owner;
  std::uint64_t reserved;
};
static_assert(sizeof(Memory_header) == 32);
static_assert(offsetof(Memory_header, owner) == 16);

inline Memory_header* header_of(const void* block) {
  return reinterpret_cast<Memory_header*>(const_cast<char*>(static_cast<const char*>(block)) -
                                          sizeof(Memory_header));
}

}  // namespace qnsys

#endif  // QNSYS_QN_MEMORY_HEADER_H_
