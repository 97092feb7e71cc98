// The open-files limit.
#include <sys/resource.h>

#include <climits>

#include "qn_file.h"

// Raises the descriptor limit to files when the soft limit is lower; when setrlimit refuses, the
// old soft limit is the answer.
unsigned qn_set_max_open_files(unsigned files) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return files;
  if (limit.rlim_cur >= files) {
    // An unlimited soft limit exceeds unsigned, so it is cut to UINT_MAX.
    return limit.rlim_cur > UINT_MAX ? UINT_MAX : static_cast<unsigned>(limit.rlim_cur);
  }
  const rlimit wanted{files, files};
  if (setrlimit(RLIMIT_NOFILE, &wanted) == 0) return files;
  return static_cast<unsigned>(limit.rlim_cur);
}
