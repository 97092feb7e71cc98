/* Numbered errors and messages.

   A failure is reported by number: the number's printf-style text is looked up in the
   registered ranges (the library's own are 1 to QN_EE_ERROR_LAST, globerrs), formatted with
   the caller's arguments into at most 511 bytes, made valid UTF-8 and handed to
   error_handler_hook together with the number and the caller's flags. Leveled local messages
   go through local_message_hook. qn_strerror turns system and engine numbers into text.

   Threads: reports may come from any thread. The hooks are plain pointers read at each report;
   programs register and unregister ranges at start and end, before and after other threads
   report. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_ERROR_H_
#define QNSYS_INCLUDE_QN_ERROR_H_

#include <stdarg.h>
#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"
#include "qn_loglevel.h"

QN_EXTERN_C_BEGIN

/* Numbers of the library's own texts that the runtime reports. */
#define QN_EE_READ 2
#define QN_EE_BADCLOSE 4
#define QN_EE_OUTOFMEMORY 5
#define QN_EE_EOFERR 9
#define QN_EE_DIR 12
#define QN_EE_STAT 13
#define QN_EE_GETWD 16
#define QN_EE_SETWD 17
#define QN_EE_OPEN_WARNING 19
#define QN_EE_FILENOTFOUND 29
#define QN_EE_CAPACITY_EXCEEDED 34
#define QN_EE_DISK_FULL_WITH_RETRY_MSG 35
#define QN_EE_ERROR_FIRST 1
#define QN_EE_ERROR_LAST 94

/* Engine error numbers that qn_strerror knows, and the runtime's "file too short". */
#define QN_HA_ERR_FIRST 120
#define QN_HA_ERR_FILE_TOO_SHORT 175
#define QN_HA_ERR_LAST 209

/* Size of the buffers that reports are formatted into; texts are cut at one byte less. */
#define QN_ERRMSGSIZE 512

/* The library's texts: number n is globerrs[n - 1]; the text of number 8 is empty. */
QN_EXPORT extern const char* const globerrs[QN_EE_ERROR_LAST];

typedef void (*qn_error_handler_fn)(unsigned int number, const char* text, int flags);
typedef void (*qn_local_message_fn)(loglevel level, unsigned int number, va_list arguments);
/* Text of a number in a registered range, or NULL. */
typedef const char* (*qn_error_lookup_fn)(int number);

/* Receives every report; default qn_message_stderr. qn_malloc with QN_FLAG_FATAL swaps it to
   qn_message_stderr before its last report. */
QN_EXPORT extern qn_error_handler_fn error_handler_hook;
/* Receives every local message; default qn_message_local_stderr. */
QN_EXPORT extern qn_local_message_fn local_message_hook;

/* Node of the range list, which is kept in ascending order of numbers. */
typedef struct qn_error_range {
  struct qn_error_range* next;
  qn_error_lookup_fn lookup;
  int first; /* inclusive */
  int last;  /* inclusive */
} qn_error_range;

/* Formats the number's text (or "Unknown error %d" when no range has a non-empty text for it)
   and hands it to error_handler_hook with flags. */
QN_EXPORT void qn_error(int number, int flags, ...);
/* Formats the given text and hands it to the hook under the number. */
QN_EXPORT void qn_printf_error(unsigned int number, const char* format, int flags, ...);
QN_EXPORT void qn_printv_error(unsigned int number, const char* format, int flags,
                               va_list arguments);
/* Hands a ready text to the hook. */
QN_EXPORT void qn_message(unsigned int number, const char* text, int flags);

/* The registered text of a number, or NULL when no range holds it or the text is empty. */
QN_EXPORT const char* qn_get_err_msg(int number);
/* globerrs[number - 1] for 1 to QN_EE_ERROR_LAST, else NULL. */
QN_EXPORT const char* get_global_errmsg(int number);

/* Registers first..last (inclusive) with its lookup; false on success, true when the node
   cannot be allocated or the range overlaps a registered one. */
QN_EXPORT bool qn_error_register(qn_error_lookup_fn lookup, int first, int last);
/* Removes the range registered with exactly these bounds; false on success, true when there
   is none. The library's own range is never removed. */
QN_EXPORT bool qn_error_unregister(int first, int last);
/* Removes every range but the library's own. */
QN_EXPORT void qn_error_unregister_all(void);

/* Hands the level, the number and the arguments to local_message_hook. */
QN_EXPORT void qn_message_local(loglevel level, unsigned int number, ...);
/* Default local hook: "[ERROR] ", "[Warning] " or "[Note] " followed by the number's globerrs
   text (or "Unknown error %d" outside globerrs) formatted with the arguments, printed with
   qn_message_stderr. */
QN_EXPORT void qn_message_local_stderr(loglevel level, unsigned int number, va_list arguments);
/* Default error hook: flushes stdout, rings the bell for QN_MSG_BELL, prints the last path
   component of qn_progname and ": " when it is set, then the text and a newline. */
QN_EXPORT void qn_message_stderr(unsigned int number, const char* text, int flags);

/* Text of a system or engine error number in buffer (cut to size - 1 bytes); returns buffer.
   Numbers the system has no text for give "Unknown error". */
QN_EXPORT char* qn_strerror(char* buffer, size_t size, int number);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_ERROR_H_ */
