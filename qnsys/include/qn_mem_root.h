// MEM_ROOT: a block arena.
//
// Many small allocations are cut from large blocks; nothing is freed one by one, and
// everything is released at once (Clear, or the destructor) or all but the newest block
// (ClearForReuse). Each ordinary block is half as large again as the one before; a request at
// least as large as the next block gets a block of its own. An optional capacity limit caps
// the total size of the blocks.
//
// Threads: a MEM_ROOT is not thread-safe; one thread owns it at a time (Claim moves the
// accounting of its blocks when ownership moves).
#ifndef QNSYS_INCLUDE_QN_MEM_ROOT_H_
#define QNSYS_INCLUDE_QN_MEM_ROOT_H_

#include <cstddef>
#include <cstdint>

#include "qn_export.h"
#include "qn_psi.h"

struct QN_EXPORT MEM_ROOT {
  // Header of a block; the block's space follows it.
  struct Block {
    Block* prev;  // older block
    char* end;    // end of this block's space
  };

  MEM_ROOT(qn_psi_key key, std::size_t block_size)
      : next_block_size(block_size), initial_block_size(block_size), memory_key(key) {}
  ~MEM_ROOT() { Clear(); }
  MEM_ROOT(const MEM_ROOT&) = delete;
  MEM_ROOT& operator=(const MEM_ROOT&) = delete;

  // length bytes rounded up to 8, or NULL when the arena cannot grow (a failure of the system
  // allocator is reported as error 5, after out_of_memory_handler).
  void* Alloc(std::size_t length) {
    const std::size_t rounded = (length + 7) & ~std::size_t{7};
    if (rounded >= length && static_cast<std::size_t>(free_end - free_start) >= rounded) {
      void* memory = free_start;
      free_start += rounded;
      return memory;
    }
    return AllocSlow(length);
  }

  // The path of Alloc that takes a new block.
  void* AllocSlow(std::size_t length);
  // Starts a new current block with at least minimum bytes; true on failure.
  [[nodiscard]] bool ForceNewBlock(std::size_t minimum);
  // A block of at least the larger of wanted and minimum bytes (minimum where the capacity
  // limit leaves less), not linked into the arena; NULL on failure.
  Block* AllocBlock(std::size_t wanted, std::size_t minimum);
  // Frees every block and returns to the freshly constructed state, keeping the limit, the
  // flag, the handler and the key.
  void Clear();
  // Keeps only the current block, emptied.
  void ClearForReuse();
  static void FreeBlocks(Block* start);
  // Moves the accounting of every block to the calling thread (true) or releases it (false).
  void Claim(bool claim);

  // Where both free pointers point while there is no current block, so that every request
  // misses the fast path.
  static char s_dummy_target;

  Block* head_block = nullptr;  // current (newest ordinary) block
  char* free_start = &s_dummy_target;
  char* free_end = &s_dummy_target;
  std::size_t next_block_size;
  std::size_t initial_block_size;
  std::size_t capacity_limit = 0;  // maximum of `allocated`; 0 for none
  std::size_t allocated = 0;       // bytes of all blocks, without their headers
  // At the limit: report error 34 and allocate anyway (true), or refuse (false).
  bool error_on_capacity_exceeded = false;
  void (*out_of_memory_handler)() = nullptr;
  qn_psi_key memory_key;

 private:
  Block* TakeBlock(std::size_t wanted, std::size_t minimum);
};

// One allocation for several parts. The arguments after root are pairs (char **pointer,
// unsigned length) ended by a NULL pointer; each length is rounded up to 8 and each pointer is
// set to its part, in order. Returns the start, or NULL (no pointer is set then).
QN_EXPORT void* multi_alloc_root(MEM_ROOT* root, ...);

// Copies in the arena, each ended by a NUL; NULL when the arena cannot grow.
QN_EXPORT char* strdup_root(MEM_ROOT* root, const char* text);
// At most length bytes of text (fewer when it ends before).
QN_EXPORT char* strmake_root(MEM_ROOT* root, const char* text, std::size_t length);
// NULL for a NULL text.
QN_EXPORT char* safe_strdup_root(MEM_ROOT* root, const char* text);
QN_EXPORT void* memdup_root(MEM_ROOT* root, const void* source, std::size_t length);

#endif  // QNSYS_INCLUDE_QN_MEM_ROOT_H_
