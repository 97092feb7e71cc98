// The runtime's instrumentation keys and their registration.
#include "qn_psi_keys.h"

#include <cstddef>

extern "C" {

// Defines the library's instrumentation keys and announces them to the instrumentation services.
// The keys are globals that start at zero; the tables further down pair the address of each key
// with a name and flags, which gives a service the place to store the value it assigns.
// qn_init_qnsys_psi_keys hands each table to the service of its kind under one category. With the
// built-in services registration does nothing and the keys stay zero.
qn_psi_key key_IO_CACHE_append_buffer_lock, key_IO_CACHE_SHARE_mutex, key_KEY_CACHE_cache_lock,
    key_THR_LOCK_heap, key_THR_LOCK_lock, key_THR_LOCK_malloc, key_THR_LOCK_mutex,
    key_THR_LOCK_tarsel, key_THR_LOCK_net, key_THR_LOCK_open, key_THR_LOCK_threads,
    key_TMPDIR_mutex, key_THR_LOCK_tarsel_mmap;

qn_psi_key key_SAFE_HASH_lock;

qn_psi_key key_IO_CACHE_SHARE_cond, key_IO_CACHE_SHARE_cond_writer, key_THR_COND_threads;

qn_psi_key key_file_charset, key_file_cnf;

QN_PSI_STAGE_INFO stage_waiting_for_table_level_lock = {0, "Waiting for table level lock", 0};
QN_PSI_STAGE_INFO stage_waiting_for_disk_space = {0, "Waiting for disk space", 0};
// Holds pointers to whole stage records, unlike the key tables, because a stage is used through
// its record and not through a separate key variable. The bound is written out, so it has to grow
// with the list.
QN_PSI_STAGE_INFO* all_qnsys_stages[1] = {&stage_waiting_for_table_level_lock};

qn_psi_key key_memory_max_alloca, key_memory_charset_loader, key_memory_lf_node,
    key_memory_lf_dynarray, key_memory_lf_slist, key_memory_LIST, key_memory_IO_CACHE,
    key_memory_KEY_CACHE, key_memory_SAFE_HASH_ENTRY, key_memory_QN_TMPDIR_full_list,
    key_memory_QN_BITMAP_bitmap, key_memory_qn_compress_alloc, key_memory_qn_err_head,
    key_memory_qn_file_info, key_memory_QN_DIR, key_memory_DYNAMIC_STRING, key_memory_TREE;

qn_psi_key key_thread_timer_notifier;

}  // extern "C"

namespace {

// Passed with every table below, so the entries of all kinds are registered under the same
// category.
constexpr const char kCategory[] = "qnsys";
constexpr unsigned kSingleton = QN_PSI_FLAG_SINGLETON;
constexpr unsigned kOnlyGlobal = QN_PSI_FLAG_ONLY_GLOBAL;

// A mutex key that has no row here is not registered and keeps the value zero. Rows named after a
// member, such as THR_LOCK::mutex, carry no flag, while the others are marked kSingleton. The
// table is not const, and neither are the keys its rows point to.
QN_PSI_KEY_INFO all_qnsys_mutexes[] = {
    {&key_IO_CACHE_append_buffer_lock, "IO_CACHE::append_buffer_lock", 0, 0, ""},
    {&key_IO_CACHE_SHARE_mutex, "IO_CACHE::SHARE_mutex", 0, 0, ""},
    {&key_KEY_CACHE_cache_lock, "KEY_CACHE::cache_lock", 0, 0, ""},
    {&key_THR_LOCK_heap, "THR_LOCK_heap", kSingleton, 0, ""},
    {&key_THR_LOCK_lock, "THR_LOCK_lock", kSingleton, 0, ""},
    {&key_THR_LOCK_malloc, "THR_LOCK_malloc", kSingleton, 0, ""},
    {&key_THR_LOCK_mutex, "THR_LOCK::mutex", 0, 0, ""},
    {&key_THR_LOCK_tarsel, "THR_LOCK_tarsel", kSingleton, 0, ""},
    {&key_THR_LOCK_net, "THR_LOCK_net", kSingleton, 0, ""},
    {&key_THR_LOCK_open, "THR_LOCK_open", kSingleton, 0, ""},
    {&key_THR_LOCK_threads, "THR_LOCK_threads", kSingleton, 0, ""},
    {&key_TMPDIR_mutex, "TMPDIR_mutex", kSingleton, 0, ""},
    {&key_THR_LOCK_tarsel_mmap, "THR_LOCK_tarsel_mmap", kSingleton, 0, ""},
};

QN_PSI_KEY_INFO all_qnsys_rwlocks[] = {
    {&key_SAFE_HASH_lock, "SAFE_HASH::lock", 0, 0, ""},
};

QN_PSI_KEY_INFO all_qnsys_conds[] = {
    {&key_IO_CACHE_SHARE_cond, "IO_CACHE_SHARE::cond", 0, 0, ""},
    {&key_IO_CACHE_SHARE_cond_writer, "IO_CACHE_SHARE::cond_writer", 0, 0, ""},
    {&key_THR_COND_threads, "THR_COND_threads", 0, 0, ""},
};

QN_PSI_KEY_INFO all_qnsys_files[] = {
    {&key_file_charset, "charset", 0, 0, ""},
    {&key_file_cnf, "cnf", 0, 0, ""},
};

// The kOnlyGlobal flag is set row by row, so a new row needs a deliberate choice between it and 0.
QN_PSI_KEY_INFO all_qnsys_memory[] = {
    {&key_memory_max_alloca, "max_alloca", kOnlyGlobal, 0, ""},
    {&key_memory_charset_loader, "charset_loader", kOnlyGlobal, 0, ""},
    {&key_memory_lf_node, "lf_node", kOnlyGlobal, 0, ""},
    {&key_memory_lf_dynarray, "lf_dynarray", kOnlyGlobal, 0, ""},
    {&key_memory_lf_slist, "lf_slist", kOnlyGlobal, 0, ""},
    {&key_memory_LIST, "LIST", 0, 0, ""},
    {&key_memory_IO_CACHE, "IO_CACHE", kOnlyGlobal, 0, ""},
    {&key_memory_KEY_CACHE, "KEY_CACHE", kOnlyGlobal, 0, ""},
    {&key_memory_SAFE_HASH_ENTRY, "SAFE_HASH_ENTRY", 0, 0, ""},
    {&key_memory_QN_TMPDIR_full_list, "QN_TMPDIR::full_list", 0, 0, ""},
    {&key_memory_QN_BITMAP_bitmap, "QN_BITMAP::bitmap", 0, 0, ""},
    {&key_memory_qn_compress_alloc, "qn_compress_alloc", 0, 0, ""},
    {&key_memory_qn_err_head, "qn_err_head", kOnlyGlobal, 0, ""},
    {&key_memory_qn_file_info, "qn_file_info", kOnlyGlobal, 0, ""},
    {&key_memory_QN_DIR, "QN_DIR", 0, 0, ""},
    {&key_memory_DYNAMIC_STRING, "DYNAMIC_STRING", 0, 0, ""},
    {&key_memory_TREE, "TREE", 0, 0, ""},
};

// Thread records have their own layout, with a second, shorter name placed before the flags.
QN_PSI_THREAD_INFO all_qnsys_threads[] = {
    {&key_thread_timer_notifier, "thread_timer_notifier", "timer_notifier", kSingleton},
};

// Taking the array by reference lets the compiler deduce its length, so the three rows of
// all_qnsys_conds give 3 and a new row is counted without further edits. A plain pointer would not
// compile here.
template <typename Record, std::size_t N>
constexpr int count_of(Record (&)[N]) {
  return static_cast<int>(N);
}

}  // namespace

// Works through whatever tables the service pointers hold at the time of the call, so a service
// installed afterwards does not receive these registrations. Code that reads a key before this
// call still sees zero.
extern "C" void qn_init_qnsys_psi_keys(void) {
  psi_mutex_service->register_keys(kCategory, all_qnsys_mutexes, count_of(all_qnsys_mutexes));
  psi_rwlock_service->register_keys(kCategory, all_qnsys_rwlocks, count_of(all_qnsys_rwlocks));
  psi_cond_service->register_keys(kCategory, all_qnsys_conds, count_of(all_qnsys_conds));
  psi_file_service->register_keys(kCategory, all_qnsys_files, count_of(all_qnsys_files));
  psi_stage_service->register_keys(kCategory, all_qnsys_stages, count_of(all_qnsys_stages));
  psi_memory_service->register_keys(kCategory, all_qnsys_memory, count_of(all_qnsys_memory));
  psi_thread_service->register_keys(kCategory, all_qnsys_threads, count_of(all_qnsys_threads));
}
