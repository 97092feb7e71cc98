/* Path names and the working directory.

   Paths are NUL-terminated texts of at most 511 bytes (buffers of QN_FN_REFLEN) with '/' as
   the only separator; longer texts are cut, never overflowed. Destination buffers hold
   QN_FN_REFLEN bytes unless a function says otherwise.

   Threads: the functions that read home_dir or curr_dir (unpack_dirname, cleanup_dirname,
   test_if_hard_path, qn_getwd, qn_setwd) expect the program to change them from one thread at a
   time. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_PATH_H_
#define QNSYS_INCLUDE_QN_PATH_H_

#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* Length of the directory part of path (through its last '/'); 0 when there is none. */
QN_EXPORT size_t dirname_length(const char* path);
/* Copies the directory part of path into to (at most 510 bytes, with a '/' added when the
   copy is not empty and lacks one) and stores its length in *to_length; returns the length of
   the directory part within path. */
QN_EXPORT size_t dirname_part(char* to, const char* path, size_t* to_length);
/* Copies from up to from_end (the whole text, at most 510 bytes, when from_end is NULL or
   farther), adding '/' when the copy is not empty and lacks one; returns the end of to. */
QN_EXPORT char* convert_dirname(char* to, const char* from, const char* from_end);
/* Removes doubled '/', "./" components and a directory followed by "../" (expanding a
   leading "~" or "." before such a reference); returns the length of the result. */
QN_EXPORT size_t cleanup_dirname(char* to, const char* from);
/* from as a directory name: its directory and file part ended by '/', then cleaned; returns
   the length. */
QN_EXPORT size_t normalize_dirname(char* to, const char* from);
/* Copy of from with its directory part ended by '/'; to may equal from. Returns to. */
QN_EXPORT char* intern_filename(char* to, const char* from);
/* normalize_dirname with a leading "~/" replaced by home_dir and "~user" by that user's home
   directory, where the result fits; returns the length. */
QN_EXPORT size_t unpack_dirname(char* to, const char* from);
/* from with its directory part expanded by unpack_dirname, when the whole fits (else from as
   it is); returns the length. */
QN_EXPORT size_t unpack_filename(char* to, const char* from);
/* Copy of from, cut to 511 bytes; returns the length. */
QN_EXPORT size_t system_filename(char* to, const char* from);
/* true for a path that starts with '/', or with "~/" while home_dir starts with '/'. */
QN_EXPORT bool test_if_hard_path(const char* path);
/* true when the text contains a '/'. */
QN_EXPORT bool has_path(const char* text);

/* The working directory, ending with '/', from the cache curr_dir when it is known; 0, or -1
   (error 16 with QN_FLAG_REPORT). A text that does not fit the buffer is a failure; one longer
   than 511 bytes is answered but not cached. */
QN_EXPORT int qn_getwd(char* buffer, size_t size, int flags);
/* Changes the working directory ("/" for an empty dir); 0, or -1 (error 17 with
   QN_FLAG_REPORT). An absolute dir is cached as given; any other empties the cache. */
QN_EXPORT int qn_setwd(const char* dir, int flags);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_PATH_H_ */
