// Scoped locking of an instrumented mutex.
#ifndef QNSYS_INSTRUMENTED_LOCK_GUARD_H_
#define QNSYS_INSTRUMENTED_LOCK_GUARD_H_

#include <source_location>

#include "qn_thread.h"

namespace qnsys {

// Holds the mutex for its lifetime; the lock wait is reported with the caller's position.
class Instrumented_lock_guard {
 public:
  explicit Instrumented_lock_guard(QN_INSTRUMENTED_MUTEX& mutex,
                                   std::source_location where = std::source_location::current())
      : mutex_(mutex) {
    qn_instrumented_mutex_lock(&mutex_, where.file_name(), where.line());
  }
  ~Instrumented_lock_guard() { qn_instrumented_mutex_unlock(&mutex_); }
  Instrumented_lock_guard(const Instrumented_lock_guard&) = delete;
  Instrumented_lock_guard& operator=(const Instrumented_lock_guard&) = delete;

 private:
  QN_INSTRUMENTED_MUTEX& mutex_;
};

}  // namespace qnsys

#endif  // QNSYS_INSTRUMENTED_LOCK_GUARD_H_
