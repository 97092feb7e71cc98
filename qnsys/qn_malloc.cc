// Accounted heap allocation.
#include "qn_malloc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_thread.h"
#include "qnsys/qn_memory_header.h"

namespace {

using qnsys::header_of;
using qnsys::Memory_header;

// Hands out heap blocks with a 32-byte header in front that remembers the requested size, the key
// and the owner, so qn_free and qn_claim can give the memory service the byte count that was
// charged at allocation. The realloc and copy helpers get their memory through qn_malloc, and
// failures end in fail_allocation. Pointers returned here lie past the start of the system block,
// so they must go back through qn_free and not std::free.
constexpr std::size_t kHeaderSize = sizeof(Memory_header);

void fail_allocation(std::size_t wanted, int flags) {
  // Saved first, because reporting may change errno.
  set_qn_errno(errno);
  if ((flags & QN_FLAG_FATAL) != 0) {
    // The last words must reach the terminal whatever hook the program installed.
    std::atomic_ref<qn_error_handler_fn>(error_handler_hook).exchange(&qn_message_stderr);
  }
  if ((flags & (QN_FLAG_FATAL | QN_FLAG_REPORT)) != 0) {
    // The text has a 32-bit field; larger needs show as its largest value.
    qn_error(QN_EE_OUTOFMEMORY, QN_MSG_HEAP_FAILURE,
             static_cast<unsigned>(std::min<std::size_t>(wanted, UINT_MAX)));
  }
  if ((flags & QN_FLAG_FATAL) != 0) std::exit(1);
}

}  // namespace

extern "C" {

void* qn_malloc(qn_psi_key key, size_t size, int flags) {
  void* raw = nullptr;
  // Without this test the sum could wrap round to a tiny block: a size of SIZE_MAX - 10 plus 32
  // gives 21.
  if (size <= SIZE_MAX - kHeaderSize) {
    raw = (flags & QN_FLAG_ZEROFILL) != 0 ? std::calloc(1, size + kHeaderSize)
                                          : std::malloc(size + kHeaderSize);
  } else {
    errno = ENOMEM;
  }
  if (raw == nullptr) {
    fail_allocation(size <= SIZE_MAX - kHeaderSize ? size + kHeaderSize : SIZE_MAX, flags);
    return nullptr;
  }
  auto* header = static_cast<Memory_header*>(raw);
  header->magic = qnsys::kBlockLive;
  header->size = size;
  // The service's answer is stored, not the caller's key, and later release and claim calls pass
  // that answer on.
  header->key = psi_memory_service->alloc_block(key, size + kHeaderSize, &header->owner);
  return header + 1;
}

// A change of size, even to a smaller one, moves the data: going from 100 to 40 bytes copies 40
// and frees the old block. On failure the old block stays valid and still belongs to the caller.
void* qn_realloc(qn_psi_key key, void* block, size_t size, int flags) {
  if (block == nullptr) return qn_malloc(key, size, flags);
  const Memory_header* old_header = header_of(block);
  if (old_header->size == size) return block;
  void* replacement = qn_malloc(key, size, flags);
  if (replacement == nullptr) return nullptr;
  std::memcpy(replacement, block, std::min<std::size_t>(old_header->size, size));
  qn_free(block);
  return replacement;
}

void qn_free(void* block) {
  if (block == nullptr) return;
  Memory_header* header = header_of(block);
  // The header has to be read before std::free, since it lies in the block being released.
  psi_memory_service->free_block(header->key, header->size + kHeaderSize, header->owner);
  header->magic = qnsys::kBlockReleased;
  std::free(header);
}

void qn_claim(const void* block, bool claim) {
  if (block == nullptr) return;
  Memory_header* header = header_of(block);
  header->key = psi_memory_service->claim_block(header->key, header->size + kHeaderSize,
                                                &header->owner, claim);
}

void* qn_std_malloc(qn_psi_key key, size_t size, int flags) { return qn_malloc(key, size, flags); }

void* qn_std_realloc(qn_psi_key key, void* block, size_t size, int flags) {
  return qn_realloc(key, block, size, flags);
}

void qn_std_free(void* block) { qn_free(block); }

void* qn_memdup(qn_psi_key key, const void* source, size_t size, int flags) {
  void* copy = qn_malloc(key, size, flags);
  if (copy != nullptr && size != 0) std::memcpy(copy, source, size);
  return copy;
}

char* qn_strdup(qn_psi_key key, const char* text, int flags) {
  return static_cast<char*>(qn_memdup(key, text, std::strlen(text) + 1, flags));
}

char* qn_strndup(qn_psi_key key, const char* text, size_t length, int flags) {
  if (length == SIZE_MAX) {
    errno = ENOMEM;
    fail_allocation(SIZE_MAX, flags);
    return nullptr;
  }
  auto* copy = static_cast<char*>(qn_malloc(key, length + 1, flags));
  if (copy == nullptr) return nullptr;
  // Reads exactly length bytes and does not stop at a NUL, so text must hold that many.
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // extern "C"
