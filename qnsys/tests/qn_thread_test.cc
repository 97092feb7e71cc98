// Threads, the global mutexes and the per-thread error number.
#include "qn_thread.h"

#include <fcntl.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "qn_file.h"
#include "qn_init.h"
#include "qn_psi_keys.h"
#include "qnsys/tests/child_process.h"

// Defined in a C translation unit over the public headers.
extern "C" int qnsys_errno_from_c(void);

namespace {

// A mutex service that logs every call; handles point into a pool of its own.
struct Mutex_event {
  std::string what;
  // Holds the key for "instrument" and the lock result for "end_lock_wait"; the other events store
  // 0.
  qn_psi_key key;
  // The mutex address for "instrument", the handle for "destroy", "start_lock_wait" and "unlock",
  // and null for "end_lock_wait".
  const void* subject;
  std::string source = {};  // of a lock
};

std::vector<Mutex_event>& mutex_events() {
  static std::vector<Mutex_event> events;
  return events;
}

// Only the addresses of these bytes matter. Call n of instrument, counted from 0, answers
// &handle_pool[n], so a handle reveals when its mutex was created. Slots are not reused after
// destroy, which limits a process to 64 instrumented mutexes.
char handle_pool[64];
int next_handle = 0;
int register_calls = 0;

// Hands out 100, 101 and so on in array order, starting again at 100 on every call, so a
// registered key is never 0.
void register_mutexes(const char*, QN_PSI_KEY_INFO* info, int count) {
  ++register_calls;
  for (int i = 0; i < count; ++i) *info[i].key = static_cast<qn_psi_key>(100 + i);
}

QN_PSI_MUTEX* instrument(qn_psi_key key, const void* identity) {
  auto* handle = reinterpret_cast<QN_PSI_MUTEX*>(&handle_pool[next_handle++]);
  mutex_events().push_back({"instrument", key, identity});
  return handle;
}

void destroy(QN_PSI_MUTEX* handle) { mutex_events().push_back({"destroy", 0, handle}); }

QN_PSI_MUTEX_LOCKER* start_lock_wait(QN_PSI_MUTEX_LOCKER_STATE* state, QN_PSI_MUTEX* handle,
                                     int operation, const char* src_file, unsigned src_line) {
  EXPECT_EQ(operation, QN_PSI_MUTEX_LOCK);
  EXPECT_GT(src_line, 0u);
  mutex_events().push_back({"start_lock_wait", 0, handle, src_file});
  // The caller's state doubles as the locker, so a lock needs no allocation here.
  return reinterpret_cast<QN_PSI_MUTEX_LOCKER*>(state);
}

void end_lock_wait(QN_PSI_MUTEX_LOCKER*, int result) {
  mutex_events().push_back({"end_lock_wait", static_cast<qn_psi_key>(result), nullptr});
}

void unlock(QN_PSI_MUTEX* handle) { mutex_events().push_back({"unlock", 0, handle}); }

void install_recording_mutex_service() {
  // Starts as a copy of the current table, so entries not replaced below keep their functions. It
  // is static so that it outlives this call.
  static QN_PSI_MUTEX_SERVICE table = *psi_mutex_service;
  table.register_keys = &register_mutexes;
  table.instrument = &instrument;
  table.destroy = &destroy;
  table.start_lock_wait = &start_lock_wait;
  table.end_lock_wait = &end_lock_wait;
  table.unlock = &unlock;
  set_psi_mutex_service(&table);
}

// Pairs a mutex with the variable holding its key. The key is reached through a pointer because
// its value is assigned only at registration.
struct Global {
  QN_INSTRUMENTED_MUTEX* mutex;
  const qn_psi_key* key;
};

// The order in which library start creates the mutexes; the index here is also the index of the
// handle in handle_pool.
const std::vector<Global> kInitOrder = {{&THR_LOCK_malloc, &key_THR_LOCK_malloc},
                                        {&THR_LOCK_open, &key_THR_LOCK_open},
                                        {&THR_LOCK_lock, &key_THR_LOCK_lock},
                                        {&THR_LOCK_tarsel, &key_THR_LOCK_tarsel},
                                        {&THR_LOCK_tarsel_mmap, &key_THR_LOCK_tarsel_mmap},
                                        {&THR_LOCK_heap, &key_THR_LOCK_heap},
                                        {&THR_LOCK_net, &key_THR_LOCK_net}};

// Runs in a child process because it ends and restarts the library, which would disturb the other
// tests.
TEST(qnsys_runtime, GlobalMutexesInstrumentedLockedAndDestroyedInOrder) {
  qnsys_test::expect_in_child([] {
    // The library started when it was loaded; start it again under the recording service.
    qn_end(0);
    install_recording_mutex_service();
    // The keys must be registered before qn_init creates the mutexes, or instrument would not
    // receive the values compared below.
    qn_init_qnsys_psi_keys();
    // True means failure: a thread cannot be initialised while the library is down. After qn_init
    // the same call succeeds.
    EXPECT_TRUE(qn_thread_init());
    EXPECT_FALSE(qn_init());
    EXPECT_FALSE(qn_thread_init());
    EXPECT_FALSE(qn_thread_global_init());  // creates nothing the second time

    // Library start creates the mutexes first (and then takes THR_LOCK_open).
    ASSERT_GE(mutex_events().size(), kInitOrder.size());
    for (std::size_t i = 0; i < kInitOrder.size(); ++i) {
      EXPECT_EQ(mutex_events()[i].what, "instrument");
      EXPECT_EQ(mutex_events()[i].key, *kInitOrder[i].key);
      EXPECT_NE(*kInitOrder[i].key, 0u);
      // The identity passed to the service is the address of the inner pthread mutex, not of the
      // instrumented wrapper.
      EXPECT_EQ(mutex_events()[i].subject, &kInitOrder[i].mutex->mutex);
      EXPECT_EQ(kInitOrder[i].mutex->psi, reinterpret_cast<QN_PSI_MUTEX*>(&handle_pool[i]));
    }

    mutex_events().clear();
    ASSERT_EQ(QN_MUTEX_LOCK(&THR_LOCK_open), 0);
    ASSERT_EQ(QN_MUTEX_UNLOCK(&THR_LOCK_open), 0);
    const void* open_handle = THR_LOCK_open.psi;
    ASSERT_EQ(mutex_events().size(), 3u);
    EXPECT_EQ(mutex_events()[0].what, "start_lock_wait");
    EXPECT_EQ(mutex_events()[0].subject, open_handle);
    // Searches for the file name only, since the recorded source path may carry a directory
    // prefix.
    EXPECT_NE(mutex_events()[0].source.find("qn_thread_test.cc"), std::string::npos);
    EXPECT_EQ(mutex_events()[1].what, "end_lock_wait");
    // For this event the key field holds the result of the lock, 0 for success.
    EXPECT_EQ(mutex_events()[1].key, 0u);
    EXPECT_EQ(mutex_events()[2].what, "unlock");
    EXPECT_EQ(mutex_events()[2].subject, open_handle);

    mutex_events().clear();
    qn_thread_global_end();
    ASSERT_EQ(mutex_events().size(), kInitOrder.size());
    // Destruction follows creation order rather than reversing it, and clears each psi so that no
    // mutex keeps a stale handle.
    for (std::size_t i = 0; i < kInitOrder.size(); ++i) {
      EXPECT_EQ(mutex_events()[i].what, "destroy");
      EXPECT_EQ(mutex_events()[i].subject, &handle_pool[i]);
      EXPECT_EQ(kInitOrder[i].mutex->psi, nullptr);
    }
    // With the global mutexes gone, thread initialisation fails again as it did before qn_init.
    EXPECT_TRUE(qn_thread_init());
  });
}

TEST(qnsys_runtime, WithoutServiceMutexesHaveNoHandle) {
  qnsys_test::expect_in_child([] {
    for (const Global& global : kInitOrder) EXPECT_EQ(global.mutex->psi, nullptr);
    EXPECT_EQ(QN_MUTEX_LOCK(&THR_LOCK_open), 0);
    // EBUSY shows that QN_MUTEX_LOCK took the real pthread mutex even though no service is there
    // to record it.
    EXPECT_EQ(pthread_mutex_trylock(&THR_LOCK_open.mutex), EBUSY);
    EXPECT_EQ(QN_MUTEX_UNLOCK(&THR_LOCK_open), 0);
  });
}

TEST(qnsys_runtime, ReinitAfterForkRecreatesFiveMutexes) {
  qnsys_test::expect_in_child([] {
    qn_end(0);
    install_recording_mutex_service();
    qn_init_qnsys_psi_keys();
    ASSERT_FALSE(qn_init());
    // These two mutexes are not recreated, so their handles are saved for comparison after the
    // re-init.
    QN_PSI_MUTEX* const lock_handle = THR_LOCK_lock.psi;
    QN_PSI_MUTEX* const mmap_handle = THR_LOCK_tarsel_mmap.psi;
    mutex_events().clear();
    // The registration made during setup was counted too; resetting leaves just the one made by
    // the re-init.
    register_calls = 0;

    qn_thread_global_reinit();

    EXPECT_EQ(register_calls, 1);
    const std::vector<Global> order = {{&THR_LOCK_heap, &key_THR_LOCK_heap},
                                       {&THR_LOCK_net, &key_THR_LOCK_net},
                                       {&THR_LOCK_tarsel, &key_THR_LOCK_tarsel},
                                       {&THR_LOCK_malloc, &key_THR_LOCK_malloc},
                                       {&THR_LOCK_open, &key_THR_LOCK_open}};
    ASSERT_EQ(mutex_events().size(), 2 * order.size());
    // Each mutex is destroyed and recreated before the next one is touched, so mutex i owns events
    // 2i and 2i + 1. The first start used slots 0 to 6, so THR_LOCK_heap now gets slot 7 and
    // THR_LOCK_open slot 11.
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Mutex_event& destroyed = mutex_events()[2 * i];
      const Mutex_event& created = mutex_events()[2 * i + 1];
      EXPECT_EQ(destroyed.what, "destroy");
      EXPECT_EQ(created.what, "instrument");
      EXPECT_EQ(created.subject, &order[i].mutex->mutex);
      EXPECT_EQ(created.key, *order[i].key);
      EXPECT_EQ(order[i].mutex->psi,
                reinterpret_cast<QN_PSI_MUTEX*>(&handle_pool[kInitOrder.size() + i]));
    }
    EXPECT_EQ(THR_LOCK_lock.psi, lock_handle);
    EXPECT_EQ(THR_LOCK_tarsel_mmap.psi, mmap_handle);
    EXPECT_EQ(QN_MUTEX_LOCK(&THR_LOCK_open), 0);
    EXPECT_EQ(QN_MUTEX_UNLOCK(&THR_LOCK_open), 0);
  });
}

// A child forked while another thread holds THR_LOCK_open inherits the held mutex, with no
// thread left to release it; after the re-init the child can take it (and open files).
TEST(qnsys_runtime, ReinitFreesMutexesHeldAtFork) {
  // The first promise reports that the holder has the mutex; the second keeps it held until the
  // child is done. Both are declared before the jthread, whose destructor joins, so they outlive
  // the thread.
  std::promise<void> locked;
  std::promise<void> release;
  std::jthread holder([&] {
    QN_MUTEX_LOCK(&THR_LOCK_open);
    locked.set_value();
    release.get_future().wait();
    QN_MUTEX_UNLOCK(&THR_LOCK_open);
  });
  // Forking earlier could copy the mutex while it is still free, and the test would then prove
  // nothing.
  locked.get_future().wait();
  qnsys_test::expect_in_child([] {
    EXPECT_EQ(pthread_mutex_trylock(&THR_LOCK_open.mutex), EBUSY);
    qn_thread_global_reinit();
    // Uses trylock so that a mutex still held fails the test instead of blocking it forever.
    ASSERT_EQ(pthread_mutex_trylock(&THR_LOCK_open.mutex), 0);
    EXPECT_EQ(QN_MUTEX_UNLOCK(&THR_LOCK_open), 0);
    const int fd = qn_open("/", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    EXPECT_STREQ(qn_filename(fd), "/");
    EXPECT_EQ(qn_close(fd, 0), 0);
  });
  release.set_value();
}

TEST(qnsys_runtime, ErrnoIsPerThread) {
  set_qn_errno(5);
  int seen_at_start = -1;
  int seen_after_set = -1;
  std::thread other([&] {
    seen_at_start = qn_errno();
    set_qn_errno(175);
    seen_after_set = qn_errno();
  });
  // The join orders the other thread's writes before the reads below.
  other.join();
  // A new thread starts at 0 and does not inherit the 5 set by its creator.
  EXPECT_EQ(seen_at_start, 0);
  EXPECT_EQ(seen_after_set, 175);
  EXPECT_EQ(qn_errno(), 5);
  // The C caller reads the same per-thread value as the C++ code.
  EXPECT_EQ(qnsys_errno_from_c(), 5);
}

// Linux limits a thread name to 16 bytes including the NUL. Fifteen bytes therefore pass
// unchanged, while the 26-byte name loses its last 11.
TEST(qnsys_runtime, ThreadNameIsCutToFifteenBytes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Jit-Run", "Jit-Run"},
      {"Jit-CtxDispose", "Jit-CtxDispose"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"a-name-of-twenty-six-bytes", "a-name-of-twent"},
      {"", ""}};
  for (const auto& [name, shown] : cases) {
    std::string seen;
    // Each case names a thread of its own, leaving the test's thread alone. The 64-byte buffer
    // exceeds the limit, so any cut happened when the name was set.
    std::thread named([&] {
      qn_thread_self_setname(name.c_str());
      char buffer[64] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      seen = buffer;
    });
    named.join();
    EXPECT_EQ(seen, shown) << name;
  }
}

}  // namespace
