// Library start and end, at load time and at exit.
#include "qn_init.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "qn_error.h"
#include "qn_file.h"
#include "qn_malloc.h"
#include "qn_path.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"
#include "qnsys/charset.h"
#include "qnsys/latin1_ctype.h"

namespace {

// Starts the library when a static object is constructed and ends it when that object is
// destroyed. qn_init sets the file modes, creates the global mutexes, notes the home directory and
// opens the descriptor registry; qn_end takes the parts down, with the global mutexes last. Both
// check qn_init_done, so calls by the program can be mixed with those of the static object.
constexpr int kFileMode = 0640;
constexpr int kDirectoryMode = 0750;
constexpr int kFileModeFloor = 0600;
constexpr int kDirectoryModeFloor = 0700;

// A mode from the environment: octal with a leading '0', else decimal; an unreadable value
// counts as 0.
int mode_from_environment(const char* text) {
  while ((qn_ctype_latin1[static_cast<unsigned char>(*text) + 1] & 0x08) != 0) ++text;
  long value = 0;
  // For example "0640" is read as octal 640, while "640" is decimal and gives octal 1200.
  if (str2int(text, *text == '0' ? 8 : 10, 0, 2147483647L, &value) == nullptr) value = 0;
  return static_cast<int>(value);
}

// Hundredths of a second, as seconds.
double seconds(const timeval& time) {
  // 1 second and 239999 microseconds give 123 hundredths, so 1.23; the rest is cut off, not
  // rounded.
  return static_cast<double>(time.tv_sec * 100 + time.tv_usec / 10000) / 100.0;
}

void print_resource_usage() {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return;
  // Each "%30s" takes an empty string and so indents its line by 30 spaces.
  std::fprintf(stderr,
               "\nUser time %.2f, System time %.2f\n"
               "%30sMaximum resident set size %ld, Integral resident set size %ld\n"
               "%30sNon-physical pagefaults %ld, Physical pagefaults %ld, Swaps %ld\n"
               "%30sBlocks in %ld out %ld, Messages in %ld out %ld, Signals %ld\n"
               "%30sVoluntary context switches %ld, Involuntary context switches %ld\n",
               seconds(usage.ru_utime), seconds(usage.ru_stime), "", usage.ru_maxrss,
               usage.ru_idrss, "", usage.ru_minflt, usage.ru_majflt, usage.ru_nswap, "",
               usage.ru_inblock, usage.ru_oublock, usage.ru_msgrcv, usage.ru_msgsnd,
               usage.ru_nsignals, "", usage.ru_nvcsw, usage.ru_nivcsw);
  std::fflush(stderr);
}

// Starts the library when it is loaded and ends it at exit or unload.
struct Library_lifetime {
  Library_lifetime() { (void)qn_init(); }
  ~Library_lifetime() { qn_end(0); }
  Library_lifetime(const Library_lifetime&) = delete;
  Library_lifetime& operator=(const Library_lifetime&) = delete;
};

const Library_lifetime library_lifetime;

}  // namespace

extern "C" {

bool qn_init(void) {
  if (qn_init_done) return false;
  qn_init_done = true;

  qn_umask = kFileMode;
  qn_umask_dir = kDirectoryMode;
  if (const char* mask = std::getenv("UMASK")) {
    // The floor keeps the owner's read and write access: UMASK=0 still gives 0600.
    qn_umask = mode_from_environment(mask) | kFileModeFloor;
  }
  if (const char* mask = std::getenv("UMASK_DIR")) {
    qn_umask_dir = mode_from_environment(mask) | kDirectoryModeFloor;
  }

  // The mutexes must exist before QnFileInit, which locks THR_LOCK_open.
  if (qn_thread_global_init() || qn_thread_init()) return true;

  if (const char* home = std::getenv("HOME")) home_dir = intern_filename(home_dir_buff, home);
  QnFileInit();
  return false;
}

void qn_end(int flags) {
  if (!qn_init_done) return;
  // Locks THR_LOCK_open, so it has to run before qn_thread_global_end.
  QnFileEnd();
  if ((flags & QN_END_CHECK_OPEN_FILES) != 0 && (qn_file_opened != 0 || qn_stream_opened != 0)) {
    char text[QN_ERRMSGSIZE];
    std::snprintf(text, sizeof text, globerrs[QN_EE_OPEN_WARNING - 1],
                  static_cast<int>(qn_file_opened), static_cast<int>(qn_stream_opened));
    // Called directly, so a replaced error_handler_hook does not see this warning.
    qn_message_stderr(QN_EE_OPEN_WARNING, text, 0);
  }
  qn_error_unregister_all();
  charset_uninit();
  qn_once_free();
  if ((flags & QN_END_PRINT_USAGE) != 0) print_resource_usage();
  qn_thread_end();
  qn_thread_global_end();
  // From here qn_init can start the library again, and a second qn_end does nothing.
  qn_init_done = false;
}

}  // extern "C"
