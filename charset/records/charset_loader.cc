/*
 * Hands out malloc memory: lasting blocks are remembered and freed by the destructor, plain blocks
 * live until free_block.
 */
#include "qn_charset_loader.h"

#include <cstdlib>
#include <new>

QN_CHARSET_LOADER::~QN_CHARSET_LOADER() {
  for (void* block : lasting_blocks_) std::free(block);
}

// A lasting block must not go to free_block as well: the destructor would free it again.
void* QN_CHARSET_LOADER::alloc_lasting(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) return nullptr;
  try {
    lasting_blocks_.push_back(block);
  } catch (const std::bad_alloc&) {
    // An unremembered block would leak; report the failure instead.
    std::free(block);
    return nullptr;
  }
  return block;
}

void* QN_CHARSET_LOADER::alloc_block(size_t size) { return std::malloc(size); }

void QN_CHARSET_LOADER::free_block(void* block) { std::free(block); }
