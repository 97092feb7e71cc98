// The runtime's process-wide settings, counters and hooks.
#include "qn_sys_globals.h"

#include <cstdlib>

namespace {

// Holds the process-wide settings and counters with their starting values, and the hooks a program
// can replace. The hooks start at functions that do nothing, so library code can call them before
// the program sets its own.
void no_enter_cond(void*, pthread_cond_t*, QN_INSTRUMENTED_MUTEX*, const QN_PSI_STAGE_INFO*,
                   QN_PSI_STAGE_INFO*, const char*, const char*, int) {}
void no_exit_cond(void*, const QN_PSI_STAGE_INFO*, const char*, const char*, int) {}
void no_enter_stage(void*, const QN_PSI_STAGE_INFO*, QN_PSI_STAGE_INFO*, const char*, const char*,
                    int) {}
void no_waiting_for_disk_space(void*, bool) {}
// 0 means not killed, so wait_for_free_space sleeps its full time unless a program installs its
// own hook.
int never_killed(const void*) { return 0; }

void (*abort_hook)(void) = &std::abort;

}  // namespace

extern "C" {

bool qn_init_done = false;
int qn_umask = 0664;
int qn_umask_dir = 0777;
const char* qn_progname = nullptr;
char* home_dir = nullptr;
char home_dir_buff[QN_FN_REFLEN];
char curr_dir[QN_FN_REFLEN];
unsigned int qn_once_extra = 4088;
unsigned long qn_default_record_cache_size = 65528;
unsigned long qn_thread_stack_size = 65536;
bool qn_disable_locking = false;
bool qn_enable_symlinks = false;
unsigned long qn_tmp_file_created = 0;
unsigned long qn_file_opened = 0;
unsigned long qn_stream_opened = 0;
unsigned long qn_file_total_opened = 0;

qn_enter_cond_hook_fn enter_cond_hook = &no_enter_cond;
qn_exit_cond_hook_fn exit_cond_hook = &no_exit_cond;
qn_enter_stage_hook_fn enter_stage_hook = &no_enter_stage;
qn_set_waiting_for_disk_space_hook_fn set_waiting_for_disk_space_hook = &no_waiting_for_disk_space;
qn_is_killed_hook_fn is_killed_hook = &never_killed;

// A hook that returns does not save the process, because std::abort follows it.
void qn_abort(void) {
  if (abort_hook != nullptr) abort_hook();
  std::abort();
}

// Null is allowed and leaves plain std::abort.
void set_qn_abort(void (*hook)(void)) { abort_hook = hook; }

}  // extern "C"
