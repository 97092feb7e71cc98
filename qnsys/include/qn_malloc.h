/* Accounted heap allocation and the once-only arena.

   Every qn_malloc block carries a 32-byte header in front of the caller's pointer (which keeps
   the system allocator's 16-byte alignment) holding the memory key that the memory
   instrumentation service answered, a live/released mark, the requested size and the owning
   thread record, so that the service can charge the block and a released block is marked.
   The heap functions are thread-safe.

   The once-only arena serves memory that lives until qn_once_free (which library end calls):
   a chain of large blocks handed out first-fit with no per-object header. It takes no lock;
   its callers serialise it. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_MALLOC_H_
#define QNSYS_INCLUDE_QN_MALLOC_H_

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"
#include "qn_psi.h"

QN_EXTERN_C_BEGIN

/* Flags (qn_flags.h): QN_FLAG_REPORT reports a failure as error 5, QN_FLAG_FATAL reports it and
   ends the process with status 1 (heap only), QN_FLAG_ZEROFILL zeroes the new memory. On
   failure NULL comes back with the thread's error number set. */
QN_EXPORT void* qn_malloc(qn_psi_key key, size_t size, int flags);
/* A NULL block is qn_malloc; the recorded size gives the same block back; else a new block
   with the smaller size's bytes copied, the old one released. On failure the old block is
   left as it was. */
QN_EXPORT void* qn_realloc(qn_psi_key key, void* block, size_t size, int flags);
/* NULL is ignored. */
QN_EXPORT void qn_free(void* block);
/* Moves the block's accounting to the calling thread (claim true) or releases it; NULL is
   ignored. */
QN_EXPORT void qn_claim(const void* block, bool claim);

/* The same, for standard-container allocators. */
QN_EXPORT void* qn_std_malloc(qn_psi_key key, size_t size, int flags);
QN_EXPORT void* qn_std_realloc(qn_psi_key key, void* block, size_t size, int flags);
QN_EXPORT void qn_std_free(void* block);

QN_EXPORT void* qn_memdup(qn_psi_key key, const void* source, size_t size, int flags);
QN_EXPORT char* qn_strdup(qn_psi_key key, const char* text, int flags);
/* length bytes of text plus a NUL. */
QN_EXPORT char* qn_strndup(qn_psi_key key, const char* text, size_t length, int flags);

/* A block of the once-only arena: its space follows this 16-byte header. size counts the
   header; the free bytes are the last `left` bytes of the block. */
typedef struct QN_ONCE_BLOCK {
  struct QN_ONCE_BLOCK* next;
  uint32_t left;
  uint32_t size;
} QN_ONCE_BLOCK;

/* First block of the arena's chain, or NULL. */
QN_EXPORT extern QN_ONCE_BLOCK* qn_once_root_block;

/* size rounded up to 8 bytes of process-lifetime memory, or NULL (reported as error 5 with
   QN_FLAG_REPORT or QN_FLAG_FATAL; the process is not ended). Sizes that do not fit the block
   header's 32-bit fields are refused. */
QN_EXPORT void* qn_once_alloc(size_t size, int flags);
QN_EXPORT char* qn_once_strdup(const char* text, int flags);
QN_EXPORT void* qn_once_memdup(const void* source, size_t size, int flags);
/* Releases the whole arena. */
QN_EXPORT void qn_once_free(void);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_MALLOC_H_ */
