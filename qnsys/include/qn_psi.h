/* Instrumentation service tables.

   The runtime reports its mutexes, files, memory blocks and threads to optional services, one
   table of operations per kind of object. A host program installs its tables with the setters
   (set_psi_thread_service ... set_psi_logs_client_service) before other threads use the
   library; until then every service pointer names a built-in table whose operations do
   nothing and answer 0 or NULL, so the library works the same without instrumentation.

   Each table is a row of function pointers. The slots that the library calls, or gives a
   behaviour of its own, are typed members; the others are kept as reserved slots so that every
   table has its full width. Each kind's slots are listed once (QN_PSI_<KIND>_SLOTS) and the
   table types, the service pointers and the setters are generated from these lists.

   Threads: the service pointers are plain pointers, written once at start-up. This header is
   valid C. */
#ifndef QNSYS_INCLUDE_QN_PSI_H_
#define QNSYS_INCLUDE_QN_PSI_H_

#include <pthread.h>
#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "qn_export.h"

QN_EXTERN_C_BEGIN

/* An instrumentation key: 0 until a service registers it. */
typedef unsigned int qn_psi_key;

/* Records that belong to a service; the library only passes them back. */
typedef struct QN_PSI_MUTEX QN_PSI_MUTEX;               /* an instrumented mutex */
typedef struct QN_PSI_MUTEX_LOCKER QN_PSI_MUTEX_LOCKER; /* an open lock wait */
typedef struct QN_PSI_FILE_LOCKER QN_PSI_FILE_LOCKER;   /* an open file operation */
typedef struct QN_PSI_THREAD QN_PSI_THREAD;             /* a thread; owner of memory */
typedef struct qn_thread_handle qn_thread_handle;       /* see qn_thread.h */

/* Room the caller lends the service for the state of one open wait. */
typedef struct QN_PSI_MUTEX_LOCKER_STATE {
  void* service_data[8];
} QN_PSI_MUTEX_LOCKER_STATE;
typedef struct QN_PSI_FILE_LOCKER_STATE {
  void* service_data[16];
} QN_PSI_FILE_LOCKER_STATE;

/* Attributes of a thread as a service reports them. */
typedef struct QN_PSI_THREAD_ATTRS {
  unsigned long long internal_id;
  unsigned long long os_id;
} QN_PSI_THREAD_ATTRS;

/* Registration flags. */
#define QN_PSI_FLAG_SINGLETON 0x1u    /* one object of this key exists in the process */
#define QN_PSI_FLAG_ONLY_GLOBAL 0x80u /* accounted for the process, not per thread */

/* Registration record of a mutex, rwlock, cond, file or memory key. */
typedef struct QN_PSI_KEY_INFO {
  qn_psi_key* key; /* written by the service */
  const char* name;
  unsigned int flags;
  int volatility;
  const char* documentation;
} QN_PSI_KEY_INFO;

/* Registration record of a stage; the service writes key. */
typedef struct QN_PSI_STAGE_INFO {
  qn_psi_key key;
  const char* name;
  unsigned int flags;
} QN_PSI_STAGE_INFO;

/* Registration record of a thread key. */
typedef struct QN_PSI_THREAD_INFO {
  qn_psi_key* key; /* written by the service */
  const char* name;
  const char* os_name; /* the name the system shows for such threads */
  unsigned int flags;
} QN_PSI_THREAD_INFO;

/* Operations of a mutex lock wait and of file waits. */
#define QN_PSI_MUTEX_LOCK 0
#define QN_PSI_FILE_OPEN 2
#define QN_PSI_FILE_CLOSE 4
#define QN_PSI_FILE_READ 6
#define QN_PSI_FILE_DELETE 14

/* A slot that the library neither calls nor gives a behaviour. */
typedef void (*qn_psi_unused_fn)(void);

/* Registration: category, records, number of records. */
typedef void (*qn_psi_register_fn)(const char* category, QN_PSI_KEY_INFO* info, int count);
typedef void (*qn_psi_register_stage_fn)(const char* category, QN_PSI_STAGE_INFO** info, int count);
typedef void (*qn_psi_register_thread_fn)(const char* category, QN_PSI_THREAD_INFO* info,
                                          int count);

/* Thread operations. The built-in spawn starts a plain thread with qn_thread_create; the
   built-in queries clear their out-parameter. */
typedef int (*qn_psi_spawn_thread_fn)(qn_psi_key key, qn_thread_handle* thread,
                                      const pthread_attr_t* attributes, void* (*start)(void*),
                                      void* argument);
typedef void (*qn_psi_forget_thread_fn)(void);
typedef void (*qn_psi_current_event_id_fn)(unsigned long long* event_id);
typedef void (*qn_psi_thread_event_id_fn)(QN_PSI_THREAD* thread, unsigned long long* event_id);
typedef void (*qn_psi_thread_attributes_fn)(QN_PSI_THREAD_ATTRS* attributes);

/* Mutex operations. A lock wait opened by start_lock_wait (non-NULL answer) is closed by
   end_lock_wait with the lock's result. */
typedef QN_PSI_MUTEX* (*qn_psi_mutex_instrument_fn)(qn_psi_key key, const void* identity);
typedef void (*qn_psi_mutex_destroy_fn)(QN_PSI_MUTEX* mutex);
typedef QN_PSI_MUTEX_LOCKER* (*qn_psi_mutex_start_lock_wait_fn)(QN_PSI_MUTEX_LOCKER_STATE* state,
                                                                QN_PSI_MUTEX* mutex, int operation,
                                                                const char* src_file,
                                                                unsigned int src_line);
typedef void (*qn_psi_mutex_end_lock_wait_fn)(QN_PSI_MUTEX_LOCKER* locker, int result);
typedef void (*qn_psi_mutex_unlock_fn)(QN_PSI_MUTEX* mutex);

/* File operations. A locker (non-NULL answer) is opened by name or by descriptor; its start
   and end calls bracket the system call. */
typedef QN_PSI_FILE_LOCKER* (*qn_psi_file_name_locker_fn)(QN_PSI_FILE_LOCKER_STATE* state,
                                                          qn_psi_key key, int operation,
                                                          const char* name, const void* identity);
typedef QN_PSI_FILE_LOCKER* (*qn_psi_file_descriptor_locker_fn)(QN_PSI_FILE_LOCKER_STATE* state,
                                                                int fd, int operation);
typedef void (*qn_psi_file_start_open_wait_fn)(QN_PSI_FILE_LOCKER* locker, const char* src_file,
                                               unsigned int src_line);
typedef void (*qn_psi_file_end_open_wait_and_bind_fn)(QN_PSI_FILE_LOCKER* locker, int fd);
typedef void (*qn_psi_file_start_wait_fn)(QN_PSI_FILE_LOCKER* locker, size_t count,
                                          const char* src_file, unsigned int src_line);
typedef void (*qn_psi_file_end_wait_fn)(QN_PSI_FILE_LOCKER* locker, size_t bytes);
typedef void (*qn_psi_file_start_close_wait_fn)(QN_PSI_FILE_LOCKER* locker, const char* src_file,
                                                unsigned int src_line);
typedef void (*qn_psi_file_end_close_wait_fn)(QN_PSI_FILE_LOCKER* locker, int result);

/* Memory operations: each answers the key to store with the block and writes its owner. The
   built-in ones store a NULL owner and answer key 0. */
typedef qn_psi_key (*qn_psi_memory_alloc_fn)(qn_psi_key key, size_t size, QN_PSI_THREAD** owner);
typedef qn_psi_key (*qn_psi_memory_realloc_fn)(qn_psi_key key, size_t old_size, size_t new_size,
                                               QN_PSI_THREAD** owner);
typedef qn_psi_key (*qn_psi_memory_claim_fn)(qn_psi_key key, size_t size, QN_PSI_THREAD** owner,
                                             bool claim);
typedef void (*qn_psi_memory_free_fn)(qn_psi_key key, size_t size, QN_PSI_THREAD* owner);

/* clang-format off */

/* The slots of each table, in order: SLOT(type, name) or RESERVED(name, count). */
#define QN_PSI_THREAD_SLOTS(SLOT, RESERVED)                               \
  SLOT(qn_psi_register_thread_fn, register_keys)             /* 0 */      \
  SLOT(qn_psi_spawn_thread_fn, spawn)                        /* 1 */      \
  RESERVED(reserved_2, 21)                                   /* 2-22 */   \
  SLOT(qn_psi_forget_thread_fn, forget_current_thread)       /* 23 */     \
  RESERVED(reserved_24, 2)                                   /* 24-25 */  \
  SLOT(qn_psi_current_event_id_fn, current_event_id)         /* 26 */     \
  SLOT(qn_psi_thread_event_id_fn, thread_event_id)           /* 27 */     \
  RESERVED(reserved_28, 7)                                   /* 28-34 */  \
  SLOT(qn_psi_thread_attributes_fn, thread_attributes)       /* 35 */     \
  RESERVED(reserved_36, 2)                                   /* 36-37 */

#define QN_PSI_MUTEX_SLOTS(SLOT, RESERVED)                                \
  SLOT(qn_psi_register_fn, register_keys)                    /* 0 */      \
  SLOT(qn_psi_mutex_instrument_fn, instrument)               /* 1 */      \
  SLOT(qn_psi_mutex_destroy_fn, destroy)                     /* 2 */      \
  SLOT(qn_psi_mutex_start_lock_wait_fn, start_lock_wait)     /* 3 */      \
  SLOT(qn_psi_mutex_end_lock_wait_fn, end_lock_wait)         /* 4 */      \
  SLOT(qn_psi_mutex_unlock_fn, unlock)                       /* 5 */

#define QN_PSI_RWLOCK_SLOTS(SLOT, RESERVED)                               \
  SLOT(qn_psi_register_fn, register_keys)                    /* 0 */      \
  RESERVED(reserved_1, 7)                                    /* 1-7 */

#define QN_PSI_COND_SLOTS(SLOT, RESERVED)                                 \
  SLOT(qn_psi_register_fn, register_keys)                    /* 0 */      \
  RESERVED(reserved_1, 6)                                    /* 1-6 */

#define QN_PSI_FILE_SLOTS(SLOT, RESERVED)                                 \
  SLOT(qn_psi_register_fn, register_keys)                    /* 0 */      \
  RESERVED(reserved_1, 1)                                    /* 1 */      \
  SLOT(qn_psi_file_name_locker_fn, name_locker)              /* 2 */      \
  RESERVED(reserved_3, 1)                                    /* 3 */      \
  SLOT(qn_psi_file_descriptor_locker_fn, descriptor_locker)  /* 4 */      \
  SLOT(qn_psi_file_start_open_wait_fn, start_open_wait)      /* 5 */      \
  RESERVED(reserved_6, 1)                                    /* 6 */      \
  SLOT(qn_psi_file_end_open_wait_and_bind_fn, end_open_wait_and_bind) /* 7 */ \
  RESERVED(reserved_8, 1)                                    /* 8 */      \
  SLOT(qn_psi_file_start_wait_fn, start_wait)                /* 9 */      \
  SLOT(qn_psi_file_end_wait_fn, end_wait)                    /* 10 */     \
  SLOT(qn_psi_file_start_close_wait_fn, start_close_wait)    /* 11 */     \
  SLOT(qn_psi_file_end_close_wait_fn, end_close_wait)        /* 12 */     \
  RESERVED(reserved_13, 2)                                   /* 13-14 */

#define QN_PSI_SOCKET_SLOTS(SLOT, RESERVED) RESERVED(reserved, 8)
#define QN_PSI_TABLE_SLOTS(SLOT, RESERVED) RESERVED(reserved, 12)
#define QN_PSI_MDL_SLOTS(SLOT, RESERVED) RESERVED(reserved, 7)
#define QN_PSI_IDLE_SLOTS(SLOT, RESERVED) RESERVED(reserved, 2)

#define QN_PSI_STAGE_SLOTS(SLOT, RESERVED)                                \
  SLOT(qn_psi_register_stage_fn, register_keys)              /* 0 */      \
  RESERVED(reserved_1, 3)                                    /* 1-3 */

#define QN_PSI_STATEMENT_SLOTS(SLOT, RESERVED) RESERVED(reserved, 40)
#define QN_PSI_TRANSACTION_SLOTS(SLOT, RESERVED) RESERVED(reserved, 10)
#define QN_PSI_ERROR_SLOTS(SLOT, RESERVED) RESERVED(reserved, 1)

#define QN_PSI_MEMORY_SLOTS(SLOT, RESERVED)                               \
  SLOT(qn_psi_register_fn, register_keys)                    /* 0 */      \
  SLOT(qn_psi_memory_alloc_fn, alloc_block)                  /* 1 */      \
  SLOT(qn_psi_memory_realloc_fn, realloc_block)              /* 2 */      \
  SLOT(qn_psi_memory_claim_fn, claim_block)                  /* 3 */      \
  SLOT(qn_psi_memory_free_fn, free_block)                    /* 4 */

#define QN_PSI_DATA_LOCK_SLOTS(SLOT, RESERVED) RESERVED(reserved, 2)
#define QN_PSI_SYSTEM_SLOTS(SLOT, RESERVED) RESERVED(reserved, 1)
#define QN_PSI_TLS_CHANNEL_SLOTS(SLOT, RESERVED) RESERVED(reserved, 2)
#define QN_PSI_METRIC_SLOTS(SLOT, RESERVED) RESERVED(reserved, 5)
#define QN_PSI_LOGS_CLIENT_SLOTS(SLOT, RESERVED) RESERVED(reserved, 4)

/* The nineteen services in table order: X(kind, KIND, number of slots). */
#define QN_PSI_SERVICES(X)        \
  X(thread, THREAD, 38)           \
  X(mutex, MUTEX, 6)              \
  X(rwlock, RWLOCK, 8)            \
  X(cond, COND, 7)                \
  X(file, FILE, 15)               \
  X(socket, SOCKET, 8)            \
  X(table, TABLE, 12)             \
  X(mdl, MDL, 7)                  \
  X(idle, IDLE, 2)                \
  X(stage, STAGE, 4)              \
  X(statement, STATEMENT, 40)     \
  X(transaction, TRANSACTION, 10) \
  X(error, ERROR, 1)              \
  X(memory, MEMORY, 5)            \
  X(data_lock, DATA_LOCK, 2)      \
  X(system, SYSTEM, 1)            \
  X(tls_channel, TLS_CHANNEL, 2)  \
  X(metric, METRIC, 5)            \
  X(logs_client, LOGS_CLIENT, 4)

#define QN_PSI_MEMBER_(type, name) type name;
#define QN_PSI_RESERVED_MEMBER_(name, count) qn_psi_unused_fn name[count];

/* The table types QN_PSI_THREAD_SERVICE ... QN_PSI_LOGS_CLIENT_SERVICE. */
#define QN_PSI_DECLARE_TABLE_(kind, KIND, slots)                                    \
  typedef struct QN_PSI_##KIND##_SERVICE {                                          \
    QN_PSI_##KIND##_SLOTS(QN_PSI_MEMBER_, QN_PSI_RESERVED_MEMBER_)                  \
  } QN_PSI_##KIND##_SERVICE;
QN_PSI_SERVICES(QN_PSI_DECLARE_TABLE_)

/* For each kind: the service pointer psi_<kind>_service (the built-in table until a setter
   replaces it), the setter set_psi_<kind>_service, which only replaces the pointer, and the
   hook pointer psi_<kind>_hook, NULL and not used by the library. */
#define QN_PSI_DECLARE_POINTERS_(kind, KIND, slots)                                 \
  QN_EXPORT extern const QN_PSI_##KIND##_SERVICE* psi_##kind##_service;             \
  QN_EXPORT extern QN_PSI_##KIND##_SERVICE* psi_##kind##_hook;                      \
  QN_EXPORT void set_psi_##kind##_service(void* table);
QN_PSI_SERVICES(QN_PSI_DECLARE_POINTERS_)

/* clang-format on */

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_PSI_H_ */
