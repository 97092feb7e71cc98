// Files and descriptors.
//
// Thin wrappers over open, read and close that retry on interruption, report failures by
// number when the flags ask for it and always leave the thread's error number set. A
// process-wide registry maps each open descriptor to the name it was opened with and to its
// kind, so that messages can name the file and the library can count what is left open. A
// test hook can replace the system read.
//
// Threads: every call may run on any thread; the registry and the open-file counters are
// guarded by THR_LOCK_open.
#ifndef QNSYS_INCLUDE_QN_FILE_H_
#define QNSYS_INCLUDE_QN_FILE_H_

#include <sys/types.h>

#include <cstddef>

#include "qn_export.h"

// Flags of qn_read, besides QN_FLAG_FATAL and QN_FLAG_REPORT.
#define QN_READ_ALL_REPORT 0x2 /* a short read is an error, reported; success answers 0 */
#define QN_READ_ALL 0x4        /* a short read is an error; success answers 0 */
#define QN_READ_FULL 0x200     /* keep reading after short reads */

// Opens path with the mode qn_umask and registers the descriptor; -1 on failure (error 29
// with QN_FLAG_REPORT or QN_FLAG_FATAL). Throws std::bad_alloc, with the descriptor closed,
// when the registry cannot grow.
QN_EXPORT int qn_open(const char* path, int open_flags, int flags);
// Unregisters and closes fd; 0, or -1 (error 4 when asked).
QN_EXPORT int qn_close(int fd, int flags);
// Reads count bytes; answers the bytes read, 0 for a complete read under QN_READ_ALL or
// QN_READ_ALL_REPORT, or -1 (error 2 for a failed read, 9 for a short one, when asked).
QN_EXPORT ssize_t qn_read(int fd, unsigned char* buffer, std::size_t count, int flags);
// The registered name of fd, "<unopen fd>" or "<fd out of range>". The name stays valid until
// the descriptor is unregistered.
QN_EXPORT const char* qn_filename(int fd);
// Makes at least files descriptors available if it can; answers how many the process may
// now open.
QN_EXPORT unsigned qn_set_max_open_files(unsigned files);
// After a disk-full error: reports it every tenth time (errors 0, 10, ...) and waits up to 60
// seconds, one at a time, until is_killed_hook answers non-zero.
QN_EXPORT void wait_for_free_space(const char* filename, int errors);

// When set, qn_read calls it instead of the system read.
QN_EXPORT extern ssize_t (*mock_read)(int fd, void* buffer, std::size_t count);

namespace file_info {

// Kind of a registered descriptor.
enum class OpenType : unsigned char {
  UNOPEN = 0,
  FILE_BY_OPEN = 1,
  FILE_BY_CREATE = 2,
  STREAM_BY_FOPEN = 3,
  STREAM_BY_FDOPEN = 4,  // a stream made over a registered descriptor
};

// Registers fd under a copy of name, replacing an earlier name; throws std::bad_alloc when
// the registry cannot grow.
QN_EXPORT void RegisterFilename(int fd, const char* name, OpenType kind);
// Forgets fd.
QN_EXPORT void UnregisterFilename(int fd);
// Counter updates; the caller holds THR_LOCK_open.
QN_EXPORT void CountFileOpen(OpenType previous, OpenType kind);
QN_EXPORT void CountFileClose(OpenType kind);

}  // namespace file_info

// Create and destroy the registry (library start and end).
QN_EXPORT void QnFileInit();
QN_EXPORT void QnFileEnd();

#endif  // QNSYS_INCLUDE_QN_FILE_H_
