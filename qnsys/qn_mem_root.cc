// MEM_ROOT: block growth, the capacity limit and the copy helpers.
#include "qn_mem_root.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "qn_error.h"
#include "qn_flags.h"
#include "qn_malloc.h"

namespace {

// Serves many small allocations from larger qn_malloc blocks that are released together.
// head_block is the block being cut, between free_start and free_end, and other blocks hang behind
// it through prev. A request that reaches AllocSlow gets either a block of its own or space in a
// new current block; both come from TakeBlock, which applies the capacity limit and counts usable
// bytes in allocated. Clear gives all linked blocks back, while ClearForReuse keeps the current
// one.
constexpr std::size_t kBlockHeader = sizeof(MEM_ROOT::Block);
static_assert(kBlockHeader == 16);

// Rounds up to a multiple of 8; sizes that cannot be rounded stay beyond any allocation.
std::size_t round_up_8(std::size_t length) {
  return length > SIZE_MAX - 7 ? SIZE_MAX : (length + 7) & ~std::size_t{7};
}

char* space_of(MEM_ROOT::Block* block) { return reinterpret_cast<char*>(block + 1); }

}  // namespace

// After Clear both free_start and free_end point here, which makes them valid pointers with no
// space between them.
char MEM_ROOT::s_dummy_target;

// wanted is the preferred size and minimum the least that will do. With a limit of 1000, 800
// allocated, wanted 512 and minimum 100, the block shrinks to the 200 bytes left; with minimum 300
// the result is null. When error_on_capacity_exceeded is set, the error is reported and the wanted
// size is still requested.
MEM_ROOT::Block* MEM_ROOT::TakeBlock(std::size_t wanted, std::size_t minimum) {
  std::size_t size = wanted;
  if (capacity_limit != 0) {
    const std::size_t room = allocated < capacity_limit ? capacity_limit - allocated : 0;
    if (room < wanted) {
      if (error_on_capacity_exceeded) {
        qn_error(QN_EE_CAPACITY_EXCEEDED, 0, static_cast<unsigned long long>(capacity_limit));
      } else if (room < minimum) {
        return nullptr;
      } else {
        size = room;
      }
    }
  }
  auto* block = static_cast<Block*>(
      qn_malloc(memory_key, size <= SIZE_MAX - kBlockHeader ? size + kBlockHeader : SIZE_MAX,
                QN_FLAG_REPORT));
  if (block == nullptr) {
    if (out_of_memory_handler != nullptr) out_of_memory_handler();
    return nullptr;
  }
  block->prev = nullptr;
  block->end = space_of(block) + size;
  allocated += size;
  // Growth is by half for each block taken, for instance 4096, 6144, 9216.
  next_block_size += next_block_size / 2;
  return block;
}

// The new block is counted in allocated but not linked, so the caller must put it in the chain for
// Clear to free it.
MEM_ROOT::Block* MEM_ROOT::AllocBlock(std::size_t wanted, std::size_t minimum) {
  return TakeBlock(round_up_8(std::max(wanted, minimum)), minimum);
}

bool MEM_ROOT::ForceNewBlock(std::size_t minimum) {
  Block* block = TakeBlock(std::max(round_up_8(next_block_size), round_up_8(minimum)), minimum);
  if (block == nullptr) return true;
  block->prev = head_block;
  head_block = block;
  free_start = space_of(block);
  free_end = block->end;
  return false;
}

void* MEM_ROOT::AllocSlow(std::size_t length) {
  if (length >= next_block_size) {
    // A block of its own, behind the current block so that the current one keeps serving
    // small requests.
    Block* block = TakeBlock(round_up_8(length), length);
    if (block == nullptr) return nullptr;
    if (head_block != nullptr) {
      block->prev = head_block->prev;
      head_block->prev = block;
    } else {
      head_block = block;
      free_start = free_end = block->end;
    }
    return space_of(block);
  }
  if (ForceNewBlock(length)) return nullptr;
  void* memory = free_start;
  // Under the capacity limit the block may be smaller than the rounded length.
  free_start += std::min(round_up_8(length), static_cast<std::size_t>(free_end - free_start));
  return memory;
}

void MEM_ROOT::Clear() {
  if (head_block == nullptr) return;
  Block* blocks = head_block;
  head_block = nullptr;
  free_start = free_end = &s_dummy_target;
  next_block_size = initial_block_size;
  allocated = 0;
  FreeBlocks(blocks);
}

// Unlike Clear, this leaves next_block_size at its grown value.
void MEM_ROOT::ClearForReuse() {
  if (head_block == nullptr) return;
  free_start = space_of(head_block);
  free_end = head_block->end;
  FreeBlocks(head_block->prev);
  head_block->prev = nullptr;
  allocated = static_cast<std::size_t>(head_block->end - free_start);
}

void MEM_ROOT::FreeBlocks(Block* start) {
  while (start != nullptr) {
    Block* prev = start->prev;
    qn_free(start);
    start = prev;
  }
}

void MEM_ROOT::Claim(bool claim) {
  for (Block* block = head_block; block != nullptr; block = block->prev) qn_claim(block, claim);
}

// The arguments are pairs of char** and unsigned, ended by a null char**. The first pass adds up
// the rounded lengths and the second hands out addresses: lengths 5 and 12 take 8 + 16 bytes and
// start at offsets 0 and 8. A length passed in a wider type would be misread by va_arg.
void* multi_alloc_root(MEM_ROOT* root, ...) {
  va_list arguments;
  va_start(arguments, root);
  std::size_t total = 0;
  while (va_arg(arguments, char**) != nullptr) {
    total += round_up_8(va_arg(arguments, unsigned));
  }
  va_end(arguments);

  char* start = static_cast<char*>(root->Alloc(total));
  if (start == nullptr) return nullptr;
  va_start(arguments, root);
  char* part = start;
  while (char** pointer = va_arg(arguments, char**)) {
    *pointer = part;
    part += round_up_8(va_arg(arguments, unsigned));
  }
  va_end(arguments);
  return start;
}

char* strmake_root(MEM_ROOT* root, const char* text, std::size_t length) {
  // Stops at a NUL or after length bytes, so text needs no terminator within that range.
  length = strnlen(text, length);
  auto* copy = static_cast<char*>(root->Alloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* strdup_root(MEM_ROOT* root, const char* text) {
  return strmake_root(root, text, std::strlen(text));
}

char* safe_strdup_root(MEM_ROOT* root, const char* text) {
  return text != nullptr ? strdup_root(root, text) : nullptr;
}

void* memdup_root(MEM_ROOT* root, const void* source, std::size_t length) {
  void* copy = root->Alloc(length);
  if (copy != nullptr && length != 0) std::memcpy(copy, source, length);
  return copy;
}
