/* The charset front end: the lookups that the family's programs call, over the process's
   collation registry, which the first lookup starts with the library's own loader and the
   charset directory.

   Lookups answer a record whose init slots have run, or NULL; with QN_FLAG_REPORT in flags a
   failed lookup is reported through qn_error (error 22 for a character set or an id, 28 for a
   collation) with no error flags. Every lookup may run on any thread, also while another one
   reads a charset file. charset_uninit must not run concurrently with anything else.

   Locks: the start lock (first lookup, charset_uninit), then the registry's init mutex, then
   THR_LOCK_open (a charset file read registers its descriptor).

   The C part of this header is valid C. */
#ifndef QNSYS_CHARSET_H_
#define QNSYS_CHARSET_H_

#include <stdarg.h>
#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_charset_info.h"
#include "qn_export.h"
#include "qn_loglevel.h"

QN_EXTERN_C_BEGIN

/* The charset directory, or NULL for /usr/local/quarn/share/charsets/. Set it before the first
   lookup (or after charset_uninit): the registry reads it when it starts. */
QN_EXPORT extern const char* charsets_dir;

/* Receives the reports of the front end's loader: unknown tags in charset files (level 2,
   code 90), refused collations and files that do not parse (code 85). Default: nothing. */
typedef void (*qn_charset_error_reporter_fn)(loglevel level, unsigned code, va_list arguments);
QN_EXPORT extern qn_charset_error_reporter_fn qn_charset_error_reporter;

/* Writes the charset directory, ending with '/', into buffer (512 bytes) and returns the end
   of the text. Starts nothing. */
QN_EXPORT char* get_charsets_dir(char* buffer);

/* The id of the collation of that (normalised) name, else 0. Runs no init. */
QN_EXPORT unsigned get_collation_number(const char* name);
/* With CS_STATE_PRIMARY in cs_flags the id of the set's primary collation, else with
   CS_STATE_BINARY that of its binary one; 0 when there is none (or neither bit). Runs no
   init. */
QN_EXPORT unsigned get_charset_number(const char* charset_name, unsigned cs_flags);
/* The name of the collation with that id, or "?". */
QN_EXPORT const char* get_collation_name(unsigned id);

/* The record with that id; the default record (default_charset_info) as it is. Ids outside 1
   to 2047 give NULL without a report. */
QN_EXPORT const CHARSET_INFO* get_charset(unsigned id, int flags);
/* The collation of that name; "utf8_..." stands for "utf8mb3_...". error (may be NULL)
   receives an init slot's failure. */
QN_EXPORT const CHARSET_INFO* qn_collation_get_by_name(const char* name, int flags,
                                                       QN_CHARSET_ERRMSG* error);
QN_EXPORT const CHARSET_INFO* get_charset_by_name(const char* name, int flags);
/* The set's primary (CS_STATE_PRIMARY in cs_flags) or binary (CS_STATE_BINARY) collation;
   "utf8" stands for "utf8mb3". */
QN_EXPORT const CHARSET_INFO* qn_charset_get_by_name(const char* charset_name, unsigned cs_flags,
                                                     int flags, QN_CHARSET_ERRMSG* error);
QN_EXPORT const CHARSET_INFO* get_charset_by_csname(const char* charset_name, unsigned cs_flags,
                                                    int flags);
/* *result becomes the set's primary collation, or default_cs when there is none; true then. */
QN_EXPORT bool resolve_charset(const char* charset_name, const CHARSET_INFO* default_cs,
                               const CHARSET_INFO** result);
/* *result becomes the collation, or default_cs when there is none; true then. */
QN_EXPORT bool resolve_collation(const char* name, const CHARSET_INFO* default_cs,
                                 const CHARSET_INFO** result);

/* Shuts the registry down; the next lookup starts a new one (records made from charset files
   stay in the once-only arena until library end). all_charsets keeps its pointers until
   then. */
QN_EXPORT void charset_uninit(void);

QN_EXTERN_C_END

#ifdef __cplusplus

#include "qn_charset_loader.h"

/* The front end's loader: reports go to qn_charset_error_reporter, files are read through the
   runtime's file functions (at most 1 MiB, instrumented under key_file_charset), lasting
   memory comes from the once-only arena and blocks from qn_malloc. */
class QN_EXPORT Qnsys_charset_loader final : public QN_CHARSET_LOADER {
 public:
  // Largest charset file read.
  static constexpr size_t kMaxFileSize = 0x100000;

  void report(loglevel level, unsigned code, ...) override;
  void* load_file(const char* path, size_t* size) override;
  void* alloc_lasting(size_t size) override;
  void* alloc_block(size_t size) override;
  void free_block(void* block) override;
};

#endif /* __cplusplus */

#endif /* QNSYS_CHARSET_H_ */
