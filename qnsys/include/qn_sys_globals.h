/* Process-wide settings and state of the runtime, and the hooks it offers the family's
   programs.

   All are plain globals that the library reads without locks; programs set them at start-up,
   before other threads use the library. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_SYS_GLOBALS_H_
#define QNSYS_INCLUDE_QN_SYS_GLOBALS_H_

#include <pthread.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"
#include "qn_psi.h"
#include "qn_thread.h"

QN_EXTERN_C_BEGIN

/* Size of the runtime's path buffers; path texts hold at most one byte less. */
#define QN_FN_REFLEN 512

QN_EXPORT extern bool qn_init_done;
/* Mode of files that qn_open creates (library start sets 0640) and of directories the family
   creates (library start sets 0750). */
QN_EXPORT extern int qn_umask;
QN_EXPORT extern int qn_umask_dir;
/* Program name, set by the program; the default error printer prefixes its last component. */
QN_EXPORT extern const char* qn_progname;
/* The user's home directory (from HOME, kept in home_dir_buff), or NULL. */
QN_EXPORT extern char* home_dir;
QN_EXPORT extern char home_dir_buff[QN_FN_REFLEN];
/* The cached working directory, ending with '/'; empty when unknown. */
QN_EXPORT extern char curr_dir[QN_FN_REFLEN];
/* Usual block size of the once-only arena. */
QN_EXPORT extern unsigned int qn_once_extra;
/* Offered to callers; not used inside the library. */
QN_EXPORT extern unsigned long qn_default_record_cache_size;
QN_EXPORT extern unsigned long qn_thread_stack_size;
QN_EXPORT extern bool qn_disable_locking;
QN_EXPORT extern bool qn_enable_symlinks;
QN_EXPORT extern unsigned long qn_tmp_file_created;
/* Open-file counters, changed only under THR_LOCK_open. */
QN_EXPORT extern unsigned long qn_file_opened;
QN_EXPORT extern unsigned long qn_stream_opened;
QN_EXPORT extern unsigned long qn_file_total_opened;

/* Hooks for the family's programs; the defaults do nothing, and is_killed_hook answers 0 (not
   killed). Inside the library only is_killed_hook is called. */
typedef void (*qn_enter_cond_hook_fn)(void* session, pthread_cond_t* cond,
                                      QN_INSTRUMENTED_MUTEX* mutex, const QN_PSI_STAGE_INFO* stage,
                                      QN_PSI_STAGE_INFO* old_stage, const char* src_function,
                                      const char* src_file, int src_line);
typedef void (*qn_exit_cond_hook_fn)(void* session, const QN_PSI_STAGE_INFO* stage,
                                     const char* src_function, const char* src_file, int src_line);
typedef void (*qn_enter_stage_hook_fn)(void* session, const QN_PSI_STAGE_INFO* new_stage,
                                       QN_PSI_STAGE_INFO* old_stage, const char* src_function,
                                       const char* src_file, int src_line);
typedef void (*qn_set_waiting_for_disk_space_hook_fn)(void* session, bool waiting);
typedef int (*qn_is_killed_hook_fn)(const void* session);

QN_EXPORT extern qn_enter_cond_hook_fn enter_cond_hook;
QN_EXPORT extern qn_exit_cond_hook_fn exit_cond_hook;
QN_EXPORT extern qn_enter_stage_hook_fn enter_stage_hook;
QN_EXPORT extern qn_set_waiting_for_disk_space_hook_fn set_waiting_for_disk_space_hook;
QN_EXPORT extern qn_is_killed_hook_fn is_killed_hook;

/* Calls the abort hook (default: the system's abort), then the system's abort. */
QN_EXPORT void qn_abort(void);
/* Replaces the abort hook. */
QN_EXPORT void set_qn_abort(void (*hook)(void));

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_SYS_GLOBALS_H_ */
