// Scoped locking of an instrumented mutex.
#ifndef QNSYS_INSTRUMENTED_LOCK_GUARD_H_
#define QNSYS_INSTRUMENTED_LOCK_GUARD_H_

#include "qn_thread.h"

namespace qnsys {

// Holds the mutex for its lifetime; the lock wait is reported with the caller's position.
class Instrumented_lock_guard {
 public:
  // The builtins stand in for std::source_location, which not every compiler of the build
  // offers with this standard library.
  explicit Instrumented_lock_guard(QN_INSTRUMENTED_MUTEX& mutex, const char* file = __builtin_FILE(),
                                   unsigned line = __builtin_LINE())
      : mutex_(mutex) {
    qn_instrumented_mutex_lock(&mutex_, file, line);
  }
  ~Instrumented_lock_guard() { qn_instrumented_mutex_unlock(&mutex_); }
  Instrumented_lock_guard(const Instrumented_lock_guard&) = delete;
  Instrumented_lock_guard& operator=(const Instrumented_lock_guard&) = delete;

 private:
  QN_INSTRUMENTED_MUTEX& mutex_;
};

}  // namespace qnsys

#endif  // QNSYS_INSTRUMENTED_LOCK_GUARD_H_
