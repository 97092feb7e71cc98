/* The flags words of the runtime.

   Runtime functions take a flags word that says what to do on failure; the report bits are
   handed on, as they are, to the error hook's flags argument only where a function says so.
   Functions that answer bool answer false on success. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_FLAGS_H_
#define QNSYS_INCLUDE_QN_FLAGS_H_

/* Caller's flags. */
#define QN_FLAG_FATAL 0x8     /* report a failure; a failed heap allocation ends the process */
#define QN_FLAG_REPORT 0x10   /* report a failure through qn_error */
#define QN_FLAG_ZEROFILL 0x20 /* zero new memory */

/* Bits of the error hook's flags argument. */
#define QN_MSG_BELL 0x4           /* the default hook rings the terminal bell first */
#define QN_MSG_HEAP_FAILURE 0x440 /* what qn_malloc passes with its out-of-memory report */
#define QN_MSG_ONCE_FAILURE 0x400 /* what qn_once_alloc passes with its out-of-memory report */

#endif /* QNSYS_INCLUDE_QN_FLAGS_H_ */
