// The built-in instrumentation tables and the registration of the library's keys.
#include "qn_psi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qn_psi_keys.h"
#include "qn_thread.h"
#include "qnsys/tests/child_process.h"

namespace {

// One register call. names and flags run in parallel: index i in both belongs to the same key.
struct Registered {
  std::string kind;
  std::string category;
  int count;
  std::vector<std::string> names;
  std::vector<unsigned> flags;
};

// Keeps the order of the calls, which the test relies on when it picks a kind by index. It is a
// shared static because the tables hold plain function pointers that carry no context.
std::vector<Registered>& registrations() {
  static std::vector<Registered> recorded;
  return recorded;
}

// Records one register call and writes keys 1, 2, ... as a service would.
template <const char* Kind>
void record_keys(const char* category, QN_PSI_KEY_INFO* info, int count) {
  // Kind comes in as a template argument, so that one body serves five tables whose function
  // signature has no room for it.
  Registered entry{Kind, category, count, {}, {}};
  for (int i = 0; i < count; ++i) {
    *info[i].key = static_cast<qn_psi_key>(i + 1);
    entry.names.push_back(info[i].name);
    entry.flags.push_back(info[i].flags);
    EXPECT_EQ(info[i].volatility, 0);
    EXPECT_STREQ(info[i].documentation, "");
  }
  registrations().push_back(entry);
}

// Takes an array of pointers, unlike the other recorders, and writes no key. That is why the
// stage's key is still 0 at the end of the test.
void record_stages(const char* category, QN_PSI_STAGE_INFO** info, int count) {
  Registered entry{"stage", category, count, {}, {}};
  for (int i = 0; i < count; ++i) {
    entry.names.push_back(info[i]->name);
    entry.flags.push_back(info[i]->flags);
  }
  registrations().push_back(entry);
}

void record_threads(const char* category, QN_PSI_THREAD_INFO* info, int count) {
  Registered entry{"thread", category, count, {}, {}};
  for (int i = 0; i < count; ++i) {
    *info[i].key = 41;
    // The two names are joined, so that one comparison covers both. The key written above is 41
    // rather than 1, which tells this recorder's key from those of record_keys.
    entry.names.push_back(std::string(info[i].name) + "/" + info[i].os_name);
    entry.flags.push_back(info[i].flags);
  }
  registrations().push_back(entry);
}

// These are named arrays because a string literal cannot be a template argument, while the address
// of an object with static storage can.
constexpr char kMutex[] = "mutex";
constexpr char kRwlock[] = "rwlock";
constexpr char kCond[] = "cond";
constexpr char kFile[] = "file";
constexpr char kMemory[] = "memory";

TEST(qnsys_runtime, KeyRegistrationSeenByRecordingTables) {
  qnsys_test::expect_in_child([] {
    // Each table starts as a copy of the current one and has just its register_keys replaced, so
    // the other entries go on working. The child process keeps the replaced tables and the written
    // keys away from other tests.
    QN_PSI_MUTEX_SERVICE mutex = *psi_mutex_service;
    QN_PSI_RWLOCK_SERVICE rwlock = *psi_rwlock_service;
    QN_PSI_COND_SERVICE cond = *psi_cond_service;
    QN_PSI_FILE_SERVICE file = *psi_file_service;
    QN_PSI_STAGE_SERVICE stage = *psi_stage_service;
    QN_PSI_MEMORY_SERVICE memory = *psi_memory_service;
    QN_PSI_THREAD_SERVICE thread = *psi_thread_service;
    mutex.register_keys = &record_keys<kMutex>;
    rwlock.register_keys = &record_keys<kRwlock>;
    cond.register_keys = &record_keys<kCond>;
    file.register_keys = &record_keys<kFile>;
    stage.register_keys = &record_stages;
    memory.register_keys = &record_keys<kMemory>;
    thread.register_keys = &record_threads;
    set_psi_mutex_service(&mutex);
    set_psi_rwlock_service(&rwlock);
    set_psi_cond_service(&cond);
    set_psi_file_service(&file);
    set_psi_stage_service(&stage);
    set_psi_memory_service(&memory);
    set_psi_thread_service(&thread);

    // Must come after the setters, since the registration goes to the tables installed at that
    // time.
    qn_init_qnsys_psi_keys();

    // Both the order of the kinds and the number of keys of each are expected.
    const std::vector<std::pair<std::string, int>> expected = {
        {"mutex", 13}, {"rwlock", 1},  {"cond", 3},  {"file", 2},
        {"stage", 1},  {"memory", 17}, {"thread", 1}};
    // An ASSERT, because the indexing below would run past the end if a call were missing.
    ASSERT_EQ(registrations().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(registrations()[i].kind, expected[i].first);
      EXPECT_EQ(registrations()[i].count, expected[i].second) << expected[i].first;
      EXPECT_EQ(registrations()[i].category, "qnsys");
    }
    const Registered& mutexes = registrations()[0];
    EXPECT_EQ(mutexes.names[0], "IO_CACHE::append_buffer_lock");
    EXPECT_EQ(mutexes.flags[0], 0u);
    EXPECT_EQ(mutexes.names[9], "THR_LOCK_open");
    EXPECT_EQ(mutexes.flags[9], 1u);
    EXPECT_EQ(mutexes.names[12], "THR_LOCK_tarsel_mmap");
    // record_keys writes index + 1, so the name at index 9 must have given its variable 10. This
    // shows that a name and its key variable sit in the same entry; "cnf" at index 1 with 2 and
    // "qn_file_info" at index 13 with 14 do the same below.
    EXPECT_EQ(key_THR_LOCK_open, 10u);
    EXPECT_EQ(registrations()[1].names[0], "SAFE_HASH::lock");
    EXPECT_EQ(registrations()[2].names[2], "THR_COND_threads");
    EXPECT_EQ(registrations()[3].names, (std::vector<std::string>{"charset", "cnf"}));
    EXPECT_EQ(key_file_cnf, 2u);
    EXPECT_EQ(registrations()[4].names[0], "Waiting for table level lock");
    const Registered& memory_keys = registrations()[5];
    EXPECT_EQ(memory_keys.names[5], "LIST");
    EXPECT_EQ(memory_keys.flags[5], 0u);
    EXPECT_EQ(memory_keys.names[13], "qn_file_info");
    EXPECT_EQ(memory_keys.flags[13], 0x80u);
    EXPECT_EQ(memory_keys.names[16], "TREE");
    EXPECT_EQ(key_memory_qn_file_info, 14u);
    EXPECT_EQ(registrations()[6].names[0], "thread_timer_notifier/timer_notifier");
    EXPECT_EQ(registrations()[6].flags[0], 1u);
    EXPECT_EQ(key_thread_timer_notifier, 41u);
    EXPECT_EQ(stage_waiting_for_disk_space.key, 0u);
    EXPECT_STREQ(stage_waiting_for_disk_space.name, "Waiting for disk space");
  });
}

// A thread function whose result shows that the argument arrived.
void* return_argument(void* argument) { return argument; }

TEST(qnsys_runtime, BuiltinTablesDoNothingButTheirFewBehaviours) {
  int marker = 0;
  qn_thread_handle thread;
  // Even the built-in table must start a real thread here, or the join below could not return the
  // marker's address.
  ASSERT_EQ(psi_thread_service->spawn(0, &thread, nullptr, &return_argument, &marker), 0);
  void* result = nullptr;
  ASSERT_EQ(qn_thread_join(&thread, &result), 0);
  EXPECT_EQ(result, &marker);

  // Starts at 99, so that the 0 is known to have been written; the attributes below start at 7 and
  // 8 for the same reason.
  unsigned long long event_id = 99;
  psi_thread_service->current_event_id(&event_id);
  EXPECT_EQ(event_id, 0u);
  event_id = 99;
  psi_thread_service->thread_event_id(nullptr, &event_id);
  EXPECT_EQ(event_id, 0u);
  QN_PSI_THREAD_ATTRS attributes{7, 8};
  psi_thread_service->thread_attributes(&attributes);
  EXPECT_EQ(attributes.internal_id, 0u);
  EXPECT_EQ(attributes.os_id, 0u);

  // A non-null value that is compared but not dereferenced. It is set again before each call,
  // since each one has to clear the owner itself and answer with key 0.
  auto* fake_owner = reinterpret_cast<QN_PSI_THREAD*>(&marker);
  QN_PSI_THREAD* owner = fake_owner;
  EXPECT_EQ(psi_memory_service->alloc_block(5, 10, &owner), 0u);
  EXPECT_EQ(owner, nullptr);
  owner = fake_owner;
  EXPECT_EQ(psi_memory_service->realloc_block(5, 10, 20, &owner), 0u);
  EXPECT_EQ(owner, nullptr);
  owner = fake_owner;
  EXPECT_EQ(psi_memory_service->claim_block(5, 10, &owner, true), 0u);
  EXPECT_EQ(owner, nullptr);

  // Null is the built-in answer for an instrumented object, and for the file lockers below.
  EXPECT_EQ(psi_mutex_service->instrument(3, &marker), nullptr);
  QN_PSI_FILE_LOCKER_STATE state;
  EXPECT_EQ(psi_file_service->name_locker(&state, 1, QN_PSI_FILE_OPEN, "x", nullptr), nullptr);
  EXPECT_EQ(psi_file_service->descriptor_locker(&state, 3, QN_PSI_FILE_READ), nullptr);
  // Reserved slots are callable too.
  psi_statement_service->reserved[39]();
  psi_thread_service->reserved_36[1]();
  EXPECT_EQ(psi_thread_hook, nullptr);
  EXPECT_EQ(psi_logs_client_hook, nullptr);
}

}  // namespace
