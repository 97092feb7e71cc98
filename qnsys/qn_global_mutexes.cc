// The seven global mutexes and the instrumented mutex operations.

#include "qn_psi_keys.h"
#include "qn_thread.h"

namespace {

// A plain flag: global init and end run at process start and end.
bool global_init_done = false;

// Holds the key by address, so its value is read when the mutex is created, not when the table is
// built.
struct Global_mutex {
  QN_INSTRUMENTED_MUTEX* mutex;
  const qn_psi_key* key;
};

// Creation and destruction order.
const Global_mutex kGlobalMutexes[] = {
    {&THR_LOCK_malloc, &key_THR_LOCK_malloc},
    {&THR_LOCK_open, &key_THR_LOCK_open},
    {&THR_LOCK_lock, &key_THR_LOCK_lock},
    {&THR_LOCK_tarsel, &key_THR_LOCK_tarsel},
    {&THR_LOCK_tarsel_mmap, &key_THR_LOCK_tarsel_mmap},
    {&THR_LOCK_heap, &key_THR_LOCK_heap},
    {&THR_LOCK_net, &key_THR_LOCK_net},
};

// Re-created in a child after fork, in this order; THR_LOCK_lock and THR_LOCK_tarsel_mmap
// are left as they are.
const Global_mutex kReinitMutexes[] = {
    {&THR_LOCK_heap, &key_THR_LOCK_heap},     {&THR_LOCK_net, &key_THR_LOCK_net},
    {&THR_LOCK_tarsel, &key_THR_LOCK_tarsel}, {&THR_LOCK_malloc, &key_THR_LOCK_malloc},
    {&THR_LOCK_open, &key_THR_LOCK_open},
};

}  // namespace

extern "C" {

// Static storage starts zeroed, so psi is null and locking skips the instrumentation until the
// mutex is initialised.
QN_INSTRUMENTED_MUTEX THR_LOCK_malloc;
QN_INSTRUMENTED_MUTEX THR_LOCK_open;
QN_INSTRUMENTED_MUTEX THR_LOCK_lock;
QN_INSTRUMENTED_MUTEX THR_LOCK_tarsel;
QN_INSTRUMENTED_MUTEX THR_LOCK_tarsel_mmap;
QN_INSTRUMENTED_MUTEX THR_LOCK_heap;
QN_INSTRUMENTED_MUTEX THR_LOCK_net;

int qn_instrumented_mutex_init(qn_psi_key key, QN_INSTRUMENTED_MUTEX* mutex) {
  mutex->psi = psi_mutex_service->instrument(key, &mutex->mutex);
  return pthread_mutex_init(&mutex->mutex, nullptr);
}

int qn_instrumented_mutex_destroy(QN_INSTRUMENTED_MUTEX* mutex) {
  if (mutex->psi != nullptr) {
    psi_mutex_service->destroy(mutex->psi);
    // Clearing psi keeps a second destroy from passing the same handle to the service again.
    mutex->psi = nullptr;
  }
  return pthread_mutex_destroy(&mutex->mutex);
}

int qn_instrumented_mutex_lock(QN_INSTRUMENTED_MUTEX* mutex, const char* src_file,
                               unsigned int src_line) {
  if (mutex->psi == nullptr) return pthread_mutex_lock(&mutex->mutex);
  // The state lives in this stack frame, so the wait has to be ended before returning. The service
  // may give no locker, and then only the mutex is locked.
  QN_PSI_MUTEX_LOCKER_STATE state;
  QN_PSI_MUTEX_LOCKER* locker =
      psi_mutex_service->start_lock_wait(&state, mutex->psi, QN_PSI_MUTEX_LOCK, src_file, src_line);
  const int result = pthread_mutex_lock(&mutex->mutex);
  if (locker != nullptr) psi_mutex_service->end_lock_wait(locker, result);
  return result;
}

int qn_instrumented_mutex_unlock(QN_INSTRUMENTED_MUTEX* mutex) {
  // Reported while the mutex is still held; afterwards another thread could already have taken it.
  if (mutex->psi != nullptr) psi_mutex_service->unlock(mutex->psi);
  return pthread_mutex_unlock(&mutex->mutex);
}

bool qn_thread_global_init(void) {
  // A repeated call must not initialise mutexes that may be in use.
  if (global_init_done) return false;
  global_init_done = true;
  for (const Global_mutex& global : kGlobalMutexes) {
    qn_instrumented_mutex_init(*global.key, global.mutex);
  }
  return false;
}

void qn_thread_global_reinit(void) {
  // The keys come first, as the mutexes below are created with their current values.
  qn_init_qnsys_psi_keys();
  for (const Global_mutex& global : kReinitMutexes) {
    qn_instrumented_mutex_destroy(global.mutex);
    qn_instrumented_mutex_init(*global.key, global.mutex);
  }
}

void qn_thread_global_end(void) {
  for (const Global_mutex& global : kGlobalMutexes) qn_instrumented_mutex_destroy(global.mutex);
  // Lets a later qn_thread_global_init create the mutexes again.
  global_init_done = false;
}

// True means failure: the global mutexes must have been set up first.
bool qn_thread_init(void) { return !global_init_done; }

}  // extern "C"
