// Allocation hooks for temporary string buffers: the XML reader's element path and the scratch
// memory of collations that need it. Library-internal; a program embedding the library may
// point them elsewhere before other threads start.
#ifndef CHARSET_CONV_STRING_HOOKS_H_
#define CHARSET_CONV_STRING_HOOKS_H_

#include <cstddef>

// Never answers NULL: the default (malloc) ends the process with exit status 1 when memory
// runs out.
extern void* (*str_malloc_hook)(std::size_t size);
// Releases a block of either hook; the default is free.
extern void (*str_free_hook)(void* block);
// NULL on failure, the block then left as it was; the default is realloc.
extern void* (*str_realloc_hook)(void* block, std::size_t size);

#endif  // CHARSET_CONV_STRING_HOOKS_H_
