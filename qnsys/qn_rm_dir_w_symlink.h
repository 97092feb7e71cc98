// Removal of an empty directory whose path may be a symbolic link.
//
// The object is linked into programs that also link libquarn_deps (path expansion, the
// thread's error number, the file instrumentation service) and that supply the three names
// declared at the end of this header themselves.
//
// Threads: as safe as the program's qn_readlink and qn_delete.
#ifndef QNSYS_QN_RM_DIR_W_SYMLINK_H_
#define QNSYS_QN_RM_DIR_W_SYMLINK_H_

#include "qn_psi.h"

// Removes the empty directory directory_path (expanded like any runtime path; one trailing
// '/' is ignored). When the path is a symbolic link, the link is deleted and the directory it
// points to is removed; a relative target is taken from the link's own directory.
//
// Answers true when the path cannot be read as a link or not (error untouched), and
// send_error when the link cannot be deleted (error untouched). When the directory cannot be
// removed, or a path does not fit the runtime's 511 bytes (nothing is removed then), it
// answers true with error set and the thread's error number set only when send_error is set,
// and false otherwise. false on success.
//
// send_intermediate_errors asks qn_readlink, and with send_error also qn_delete, to report
// their failures.
[[nodiscard]] bool qn_rm_dir_w_symlink(const char* directory_path, bool send_error,
                                       bool send_intermediate_errors, bool& error);

// Supplied by the program.
//
// Reads the link path into to (QN_FN_REFLEN bytes, NUL-terminated): 0 when path is a
// symbolic link, its target in to; 1 when it is not a link; below 0 on failure, reported when
// flags hold QN_FLAG_REPORT.
int qn_readlink(char* to, const char* path, int flags);
// Deletes the file path; 0 on success, reported when flags hold QN_FLAG_REPORT.
int qn_delete(const char* path, int flags);
// The instrumentation key under which link deletions are reported.
extern qn_psi_key key_file_misc;

#endif  // QNSYS_QN_RM_DIR_W_SYMLINK_H_
