/* Threads, the seven global mutexes and the per-thread error number.

   The thread wrappers return the system's results unchanged. The global mutexes exist between
   qn_thread_global_init and qn_thread_global_end, which the library's start and end call;
   each carries a handle from the mutex instrumentation service (NULL when the service did not
   instrument it). qn_errno is kept per thread. This header is valid C. */
#ifndef QNSYS_INCLUDE_QN_THREAD_H_
#define QNSYS_INCLUDE_QN_THREAD_H_

#include <pthread.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"
#include "qn_psi.h"

QN_EXTERN_C_BEGIN

struct qn_thread_handle {
  pthread_t thread;
};

/* A system mutex with its instrumentation handle. */
typedef struct QN_INSTRUMENTED_MUTEX {
  pthread_mutex_t mutex;
  QN_PSI_MUTEX* psi;
} QN_INSTRUMENTED_MUTEX;

/* The global mutexes. Inside the library only THR_LOCK_open is taken (it guards the file
   registry); the others serve the family's programs. */
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_malloc;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_open;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_lock;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_tarsel;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_tarsel_mmap;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_heap;
QN_EXPORT extern QN_INSTRUMENTED_MUTEX THR_LOCK_net;

QN_EXPORT int qn_thread_create(qn_thread_handle* thread, const pthread_attr_t* attributes,
                               void* (*start)(void*), void* argument);
QN_EXPORT void qn_thread_handle_self(qn_thread_handle* thread);
QN_EXPORT int qn_thread_join(qn_thread_handle* thread, void** result);
QN_EXPORT int qn_thread_cancel(qn_thread_handle* thread);
QN_EXPORT void qn_thread_exit(void* result);

/* Names the calling thread; a name longer than the system's 15 bytes is cut to them. */
QN_EXPORT void qn_thread_self_setname(const char* name);

/* Creates the global mutexes (once; a second call creates nothing); false. */
QN_EXPORT bool qn_thread_global_init(void);
/* For a child process after fork: registers the library's instrumentation keys again and
   re-creates THR_LOCK_heap, _net, _tarsel, _malloc and _open, in this order. */
QN_EXPORT void qn_thread_global_reinit(void);
/* Destroys the global mutexes. */
QN_EXPORT void qn_thread_global_end(void);
/* false when the global mutexes exist, true otherwise. */
QN_EXPORT bool qn_thread_init(void);
QN_EXPORT bool qn_thread_is_inited(void);
/* Tells the thread instrumentation service to forget the calling thread. */
QN_EXPORT void qn_thread_end(void);

/* The calling thread's error number, 0 at thread start. */
QN_EXPORT int qn_errno(void);
QN_EXPORT void set_qn_errno(int number);

/* Instrumented mutexes: creation asks the service for a handle first; locking brackets the
   system lock with a lock-wait record when the service opens one; unlocking tells the
   service first. Results are those of the system calls. */
QN_EXPORT int qn_instrumented_mutex_init(qn_psi_key key, QN_INSTRUMENTED_MUTEX* mutex);
QN_EXPORT int qn_instrumented_mutex_destroy(QN_INSTRUMENTED_MUTEX* mutex);
QN_EXPORT int qn_instrumented_mutex_lock(QN_INSTRUMENTED_MUTEX* mutex, const char* src_file,
                                         unsigned int src_line);
QN_EXPORT int qn_instrumented_mutex_unlock(QN_INSTRUMENTED_MUTEX* mutex);

#define QN_MUTEX_LOCK(mutex) qn_instrumented_mutex_lock((mutex), __FILE__, __LINE__)
#define QN_MUTEX_UNLOCK(mutex) qn_instrumented_mutex_unlock(mutex)

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_THREAD_H_ */
