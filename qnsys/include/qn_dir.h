/* Directory listings and file status.

   A listing is private to its caller; the functions keep no shared state. This header is
   valid C. */
#ifndef QNSYS_INCLUDE_QN_DIR_H_
#define QNSYS_INCLUDE_QN_DIR_H_

#include <sys/stat.h>

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Flags of qn_dir, besides QN_FLAG_REPORT and QN_FLAG_FATAL (which report failures). */
#define QN_DIR_UNSORTED 0x200  /* keep the directory's own order */
#define QN_DIR_WANT_STAT 0x400 /* give each entry its status; skip those the owner cannot read */

typedef struct QN_DIR_ENTRY {
  char* name;
  struct stat* status; /* NULL unless QN_DIR_WANT_STAT */
} QN_DIR_ENTRY;

/* A listing; the library's private storage follows these fields. */
typedef struct QN_DIR {
  QN_DIR_ENTRY* entries;
  unsigned int count;
} QN_DIR;

/* Lists path ("" means "."), sorted by name in byte order unless QN_DIR_UNSORTED; NULL on
   failure (error 12 when asked). A path that does not fit QN_FN_REFLEN - 1 bytes with its '/'
   fails with ENAMETOOLONG; with QN_DIR_WANT_STAT, an entry whose path does not fit counts as
   one that could not be stat'ed. Free with qn_dirend. */
QN_EXPORT QN_DIR* qn_dir(const char* path, int flags);
/* Frees a listing; NULL is ignored. */
QN_EXPORT void qn_dirend(QN_DIR* listing);
/* stat into result; result, or NULL (error 13 when asked). */
QN_EXPORT struct stat* qn_stat(const char* path, struct stat* result, int flags);
QN_EXPORT int qn_fstat(int fd, struct stat* result);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_DIR_H_ */
