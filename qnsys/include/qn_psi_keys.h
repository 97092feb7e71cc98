/* The runtime's own instrumentation keys.

   Every key is 0 until qn_init_qnsys_psi_keys hands it to the service of its kind, which
   writes the key it assigns. The registration happens under the category "qnsys". This header
   is valid C. */
#ifndef QNSYS_INCLUDE_QN_PSI_KEYS_H_
#define QNSYS_INCLUDE_QN_PSI_KEYS_H_

#include "qn_export.h"
#include "qn_psi.h"

QN_EXTERN_C_BEGIN

/* Mutexes. */
QN_EXPORT extern qn_psi_key key_IO_CACHE_append_buffer_lock;
QN_EXPORT extern qn_psi_key key_IO_CACHE_SHARE_mutex;
QN_EXPORT extern qn_psi_key key_KEY_CACHE_cache_lock;
QN_EXPORT extern qn_psi_key key_THR_LOCK_heap;
QN_EXPORT extern qn_psi_key key_THR_LOCK_lock;
QN_EXPORT extern qn_psi_key key_THR_LOCK_malloc;
QN_EXPORT extern qn_psi_key key_THR_LOCK_mutex;
QN_EXPORT extern qn_psi_key key_THR_LOCK_tarsel;
QN_EXPORT extern qn_psi_key key_THR_LOCK_net;
QN_EXPORT extern qn_psi_key key_THR_LOCK_open;
QN_EXPORT extern qn_psi_key key_THR_LOCK_threads;
QN_EXPORT extern qn_psi_key key_TMPDIR_mutex;
QN_EXPORT extern qn_psi_key key_THR_LOCK_tarsel_mmap;

/* Reader-writer lock. */
QN_EXPORT extern qn_psi_key key_SAFE_HASH_lock;

/* Condition variables. */
QN_EXPORT extern qn_psi_key key_IO_CACHE_SHARE_cond;
QN_EXPORT extern qn_psi_key key_IO_CACHE_SHARE_cond_writer;
QN_EXPORT extern qn_psi_key key_THR_COND_threads;

/* Files. */
QN_EXPORT extern qn_psi_key key_file_charset;
QN_EXPORT extern qn_psi_key key_file_cnf;

/* Stages: all_qnsys_stages holds the one registered stage; the disk-space stage is offered to
   programs but not registered. */
QN_EXPORT extern QN_PSI_STAGE_INFO stage_waiting_for_table_level_lock;
QN_EXPORT extern QN_PSI_STAGE_INFO stage_waiting_for_disk_space;
QN_EXPORT extern QN_PSI_STAGE_INFO* all_qnsys_stages[1];

/* Memory. */
QN_EXPORT extern qn_psi_key key_memory_max_alloca;
QN_EXPORT extern qn_psi_key key_memory_charset_loader;
QN_EXPORT extern qn_psi_key key_memory_lf_node;
QN_EXPORT extern qn_psi_key key_memory_lf_dynarray;
QN_EXPORT extern qn_psi_key key_memory_lf_slist;
QN_EXPORT extern qn_psi_key key_memory_LIST;
QN_EXPORT extern qn_psi_key key_memory_IO_CACHE;
QN_EXPORT extern qn_psi_key key_memory_KEY_CACHE;
QN_EXPORT extern qn_psi_key key_memory_SAFE_HASH_ENTRY;
QN_EXPORT extern qn_psi_key key_memory_QN_TMPDIR_full_list;
QN_EXPORT extern qn_psi_key key_memory_QN_BITMAP_bitmap;
QN_EXPORT extern qn_psi_key key_memory_qn_compress_alloc;
QN_EXPORT extern qn_psi_key key_memory_qn_err_head;
QN_EXPORT extern qn_psi_key key_memory_qn_file_info;
QN_EXPORT extern qn_psi_key key_memory_QN_DIR;
QN_EXPORT extern qn_psi_key key_memory_DYNAMIC_STRING;
QN_EXPORT extern qn_psi_key key_memory_TREE;

/* Thread. */
QN_EXPORT extern qn_psi_key key_thread_timer_notifier;

/* Hands the keys above to the services, one register call per kind, in this order: 13
   mutexes, 1 rwlock, 3 conds, 2 files, 1 stage, 17 memory keys, 1 thread. */
QN_EXPORT void qn_init_qnsys_psi_keys(void);

QN_EXTERN_C_END

#endif /* QNSYS_INCLUDE_QN_PSI_KEYS_H_ */
