// The once-only arena: permanent memory cut first-fit from a chain of blocks.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_malloc.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"

namespace {

// Cuts permanent memory from a chain of malloc blocks, each of which counts the bytes still free
// at its end in left. A request walks the chain from qn_once_root_block and takes the first block
// with room, or appends a new one. Single pieces cannot be returned; qn_once_free releases the
// whole chain, and pointers handed out before it become invalid.
constexpr std::size_t kBlockHeader = sizeof(QN_ONCE_BLOCK);
static_assert(kBlockHeader == 16);

// Largest request whose rounded size plus the header still fits the 32-bit size field.
constexpr std::size_t kLargestRequest = (UINT32_MAX - kBlockHeader) & ~std::size_t{7};

void* refuse(std::size_t block_size, int flags) {
  set_qn_errno(errno);
  if ((flags & (QN_FLAG_REPORT | QN_FLAG_FATAL)) != 0) {
    qn_error(QN_EE_OUTOFMEMORY, QN_MSG_ONCE_FAILURE,
             static_cast<unsigned>(std::min<std::size_t>(block_size, UINT32_MAX)));
  }
  return nullptr;
}

}  // namespace

extern "C" {

QN_ONCE_BLOCK* qn_once_root_block = nullptr;

void* qn_once_alloc(size_t size, int flags) {
  if (size > kLargestRequest) {
    errno = ENOMEM;
    return refuse(SIZE_MAX, flags);
  }
  size = (size + 7) & ~std::size_t{7};

  QN_ONCE_BLOCK** link = &qn_once_root_block;
  std::size_t largest_left = 0;
  // link ends at the pointer to the fitting block or at the null that closes the chain, which is
  // where a new block gets attached.
  while (*link != nullptr && (*link)->left < size) {
    largest_left = std::max<std::size_t>(largest_left, (*link)->left);
    link = &(*link)->next;
  }
  QN_ONCE_BLOCK* block = *link;
  if (block == nullptr) {
    // With qn_once_extra at 4096, a 1200-byte request that passes a block with 1100 left opens a
    // block of just 1216 bytes, since 1100 * 4 is not below 4096. With 500 left it would open one
    // of 4096.
    std::size_t block_size = size + kBlockHeader;
    // A small request after blocks that are nearly full opens a block of the usual size.
    if (largest_left * 4 < qn_once_extra && block_size < qn_once_extra) {
      block_size = qn_once_extra;
    }
    block = static_cast<QN_ONCE_BLOCK*>(std::malloc(block_size));
    if (block == nullptr) return refuse(block_size, flags);
    block->next = nullptr;
    block->size = static_cast<std::uint32_t>(block_size);
    block->left = static_cast<std::uint32_t>(block_size - kBlockHeader);
    *link = block;
  }
  // The used part comes first, so size 4096 with left 4000 gives offset 96.
  char* memory = reinterpret_cast<char*>(block) + (block->size - block->left);
  block->left -= static_cast<std::uint32_t>(size);
  if ((flags & QN_FLAG_ZEROFILL) != 0) std::memset(memory, 0, size);
  return memory;
}

char* qn_once_strdup(const char* text, int flags) {
  return static_cast<char*>(qn_once_memdup(text, std::strlen(text) + 1, flags));
}

void* qn_once_memdup(const void* source, size_t size, int flags) {
  void* copy = qn_once_alloc(size, flags);
  if (copy != nullptr && size != 0) std::memcpy(copy, source, size);
  return copy;
}

void qn_once_free(void) {
  QN_ONCE_BLOCK* block = qn_once_root_block;
  while (block != nullptr) {
    QN_ONCE_BLOCK* next = block->next;
    std::free(block);
    block = next;
  }
  // Lets a later qn_once_alloc start a new chain.
  qn_once_root_block = nullptr;
}

}  // extern "C"
