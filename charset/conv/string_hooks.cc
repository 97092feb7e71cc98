/*
 * Points the hooks at the C allocator, wrapping only malloc so that its callers need no null
 * check.
 */
#include "conv/string_hooks.h"

#include <cstdlib>

namespace {

void* malloc_or_exit(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) std::exit(1);
  return block;
}

}  // namespace

void* (*str_malloc_hook)(std::size_t size) = &malloc_or_exit;
void (*str_free_hook)(void* block) = &std::free;
void* (*str_realloc_hook)(void* block, std::size_t size) = &std::realloc;
