/* Library start and end.

   The library starts itself when the dynamic loader maps it and ends itself when the process
   exits (or the library is unloaded); programs may also call both themselves. Both are meant
   for process start and end: they take no lock. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_INIT_H_
#define QNSYS_INCLUDE_QN_INIT_H_

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Flags of qn_end. */
#define QN_END_CHECK_OPEN_FILES 0x1 /* warn about files and streams left open */
#define QN_END_PRINT_USAGE 0x2      /* print the process's resource usage to stderr */

/* Sets the file-creation modes (0640 and 0750, widened by the environment's UMASK and
   UMASK_DIR), creates the global mutexes, sets up the calling thread, notes HOME and creates
   the descriptor registry. Does nothing once done (until qn_end). false on success; true when
   the mutexes or the thread could not be set up (nothing is reported). */
QN_EXPORT bool qn_init(void);

/* Undoes qn_init, if it was done: the descriptor registry, registered error ranges, the
   charset registry, the once-only arena, the calling thread's instrumentation and the global
   mutexes. A later qn_init starts the library again. */
QN_EXPORT void qn_end(int flags);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_INIT_H_ */
