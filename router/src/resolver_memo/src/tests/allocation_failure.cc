/*
 * Backs the global operator new and delete with malloc and free; a thread-local flag, cleared
 * before the throw, makes just one allocation fail.
 */
#include "router/src/resolver_memo/src/tests/allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool fail_next_allocation = false;

}  // namespace

namespace resolver_memo_test {

void fail_next_allocation_on_this_thread() { fail_next_allocation = true; }

}  // namespace resolver_memo_test

void* operator new(std::size_t size) {
  if (fail_next_allocation) {
    fail_next_allocation = false;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like a failure, so an empty request asks for one
  // byte.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }
