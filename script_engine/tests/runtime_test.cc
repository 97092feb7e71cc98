// Runtime services: log handlers, performance counters, explicit collection, recurring
// callbacks, the context closer thread, the fatal path; and heap exhaustion.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// Handlers that do nothing, for tests where only the outcome of the registration matters.
void ignore_log(const char*, size_t, void*) {}
void ignore_flush(void*) {}
void ignore_fatal(void*) {}

using poly_runtime = ContextTest;

TEST_F(poly_runtime, LogHandlersRegisterOncePerIsolate) {
  EXPECT_EQ(
      poly_register_log_handler_callbacks(thread_, nullptr, ignore_flush, ignore_fatal, nullptr),
      poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "logCallback must be not be null");
  EXPECT_EQ(
      poly_register_log_handler_callbacks(thread_, ignore_log, ignore_flush, nullptr, nullptr),
      poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "fatalErrorCallback must be not be null");
  // The two refused attempts above did not use up the single registration, so this one still
  // succeeds.
  ASSERT_EQ(
      poly_register_log_handler_callbacks(thread_, ignore_log, ignore_flush, ignore_fatal, nullptr),
      poly_ok);
  // Even the very same handlers are refused the second time.
  EXPECT_EQ(
      poly_register_log_handler_callbacks(thread_, ignore_log, ignore_flush, ignore_fatal, nullptr),
      poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "poly_register_log_handler_callbacks called multiple times");

  // Another isolate has a log of its own.
  poly_isolate other = nullptr;
  poly_thread other_thread = nullptr;
  // Another isolate comes with its own first thread, and that thread has to be used for the calls
  // into it and for its teardown.
  ASSERT_EQ(poly_create_isolate(nullptr, &other, &other_thread), 0);
  EXPECT_EQ(poly_register_log_handler_callbacks(other_thread, ignore_log, ignore_flush,
                                                ignore_fatal, nullptr),
            poly_ok);
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(other_thread), 0);
}

// Gives the address of a live counter, not a copy, so reading through it again later shows the
// current value. For an unknown key the failure is recorded and the address stays null, so callers
// that read it at once must pass a key that exists.
int64_t* counter(poly_thread thread, const char* key) {
  int64_t* address = nullptr;
  EXPECT_EQ(poly_perf_data_get_address_of_int64_t(thread, key, &address), poly_ok) << key;
  return address;
}

// The first thread of a new isolate whose heap is at most `maximum_heap` ("-Xmx<size>").
poly_thread isolate_with_heap(const char* maximum_heap) {
  // The arguments are passed as writable char pointers, hence the copy. The option sits at index
  // 1, with the program name's place left null, and the string lives until the isolate has been
  // created.
  std::string option = maximum_heap;
  char* argv[] = {nullptr, option.data()};
  poly_isolate_params params{};
  EXPECT_EQ(poly_set_isolate_params(&params, 2, argv), 0);
  poly_isolate isolate = nullptr;
  poly_thread thread = nullptr;
  // If creation fails the thread may stay null, which is why callers check it before using it.
  EXPECT_EQ(poly_create_isolate(&params, &isolate, &thread), 0);
  return thread;
}

TEST(poly_runtime_counters, PublishedFromIsolateCreationWithTheHeapBudget) {
  poly_thread thread = isolate_with_heap("-Xmx256m");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(*counter(thread, "zel.gc.policy.generations"), 2);
  EXPECT_EQ(*counter(thread, "com.pelmor.urt.gcInProgress"), 0);
  const int64_t young = *counter(thread, "zel.gc.generation.0.maxCapacity");
  const int64_t old = *counter(thread, "zel.gc.generation.1.maxCapacity");
  EXPECT_GT(young, 0);
  EXPECT_GT(old, 0);
  // 256 MiB is 268435456 bytes. The two generations together must come to more than 80 percent of
  // that, 214748364, and at most 110 percent, 295279001. Multiplying before dividing keeps the
  // percentages exact to the byte.
  constexpr int64_t kBudget = int64_t{256} << 20;
  EXPECT_GT(young + old, kBudget * 8 / 10);
  EXPECT_LE(young + old, kBudget * 11 / 10);

  // A made-up address that is not read through; it only shows that a failed lookup leaves the
  // result alone. The generations are numbered 0 and 1, so a key for generation 2 does not exist.
  int64_t* untouched = reinterpret_cast<int64_t*>(intptr_t{8});
  EXPECT_EQ(
      poly_perf_data_get_address_of_int64_t(thread, "zel.gc.generation.2.capacity", &untouched),
      poly_generic_failure);
  EXPECT_EQ(last_error(thread),
            "Key zel.gc.generation.2.capacity is not a valid performance data entry key.");
  EXPECT_EQ(untouched, reinterpret_cast<int64_t*>(intptr_t{8}));
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread), 0);
}

TEST_F(poly_runtime, CountersRiseWithAllocationAndCollectionKeepsTheLastError) {
  // A first evaluation and a collection come before the baseline is taken, so that what the engine
  // allocates for its first script is not counted as growth later.
  ASSERT_EQ(eval(thread_, context_, "0"), poly_ok);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  const int64_t* old_used = counter(thread_, "zel.gc.generation.1.capacity");
  // The sum is copied here, while old_used stays a pointer into the live counter and is read again
  // at the end.
  const int64_t before = *old_used + *counter(thread_, "zel.gc.generation.0.capacity");
  EXPECT_GT(before, 0);
  // About 50 MB of arrays that stay reachable.
  ASSERT_EQ(eval(thread_, context_,
                 "globalThis.kept = [];"
                 "for (let i = 0; i < 50; ++i) kept.push(new Array(131072).fill(i + 0.5));"),
            poly_ok);

  // Provokes an error on purpose so that there is a last error to keep; the collection below must
  // leave its text unchanged.
  EXPECT_EQ(poly_value_as_int32(thread_, nullptr, nullptr), poly_generic_failure);
  const std::string failure = last_error(thread_);
  ASSERT_EQ(poly_system_gc(thread_), poly_ok);
  EXPECT_EQ(last_error(thread_), failure);
  // The script keeps 50 arrays of 131072 numbers, at 8 bytes each about 1 MiB per array. Asking
  // for 40 MiB of growth leaves room for what the collection frees or places elsewhere.
  EXPECT_GT(*old_used, before + (int64_t{40} << 20));
}

// What a recurring callback saw, in its data.
struct RecurringProbe {
  ::poly_context context = nullptr;
  std::atomic<int> runs{0};
  // Starts as success, so the failure the test expects can only come from the callback's own
  // attempt.
  poly_status create_status = poly_ok;
  void* data = nullptr;
  std::thread::id thread;
};

// Expectations about the callback's environment are stored in the probe and checked by the test
// once the script has ended. Plain fields are enough for that, as the callback runs on the thread
// that evaluates.
poly_value recurring(poly_thread thread, poly_callback_info info) {
  size_t count = 0;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
  auto* probe = static_cast<RecurringProbe*>(data);
  poly_value value = nullptr;
  // Tries to make a value although that is expected to fail here; the status is kept instead of
  // being checked on the spot.
  probe->create_status = poly_create_int32(thread, probe->context, 1, &value);
  probe->data = data;
  probe->thread = std::this_thread::get_id();
  // fetch_add gives the count before the increment, so 2 means the third run. The first two runs
  // let the script go on and the third throws.
  if (probe->runs.fetch_add(1) == 2) {
    // A slow run: the callback falls due again before the script has stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(poly_throw_exception(thread, "stopped by the recurring callback"), poly_ok);
  }
  return nullptr;
}

TEST_F(poly_runtime, RecurringCallbackRunsInsideTheScriptAndCanStopIt) {
  RecurringProbe probe;
  probe.context = context_;
  // An interval of 0 is refused when a callback comes with it; together with a null callback it
  // means removal, as used below.
  EXPECT_EQ(poly_register_recurring_callback(thread_, 0, recurring, &probe), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "The intervalNanos field is less than one.");
  // The interval is in nanoseconds, so this is one millisecond, and the 5 ms sleep in the third
  // run spans several intervals.
  ASSERT_EQ(poly_register_recurring_callback(thread_, 1'000'000, recurring, &probe), poly_ok);

  // The loop has no end of its own, so the evaluation returns only because the exception thrown in
  // the callback stops it.
  EXPECT_EQ(eval(thread_, context_, "for (;;) {}"), poly_pending_exception);
  EXPECT_EQ(last_error(thread_), "stopped by the recurring callback");
  // Exactly three: an interval that passed during the slow third run must not lead to a fourth.
  EXPECT_EQ(probe.runs.load(), 3);
  // Inside the callback the handle table was frozen; its information was readable.
  EXPECT_EQ(probe.create_status, poly_generic_failure);
  EXPECT_EQ(probe.data, &probe);
  EXPECT_EQ(probe.thread, std::this_thread::get_id());

  // Removed (twice: a thread without one may remove too), the context goes on.
  ASSERT_EQ(poly_register_recurring_callback(thread_, 0, nullptr, nullptr), poly_ok);
  ASSERT_EQ(poly_register_recurring_callback(thread_, 0, nullptr, nullptr), poly_ok);
  // Thirty milliseconds would be about thirty intervals, so a callback that was still registered
  // would raise the count.
  EXPECT_EQ(eval(thread_, context_, "const until = Date.now() + 30; while (Date.now() < until) {}"),
            poly_ok);
  EXPECT_EQ(probe.runs.load(), 3);
}

// A recurring callback that stops the script it interrupts once armed.
struct StoppingProbe {
  // Stays false while the first context runs, so the callback cannot end slow() or the setup
  // before the second context is reached.
  std::atomic<bool> armed{false};
};

poly_value stop_when_armed(poly_thread thread, poly_callback_info info) {
  size_t count = 0;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
  if (static_cast<StoppingProbe*>(data)->armed) {
    EXPECT_EQ(poly_throw_exception(thread, "stopped by the recurring callback"), poly_ok);
  }
  return nullptr;
}

// Native code that outlasts several intervals of the recurring callback.
poly_value slow_native(poly_thread, poly_callback_info) {
  // Twenty intervals of the one-millisecond callback pass while no script code runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return nullptr;
}

TEST_F(poly_runtime, RecurringCallbackFollowsItsThreadIntoTheNextContext) {
  StoppingProbe probe;
  ASSERT_EQ(poly_register_recurring_callback(thread_, 1'000'000, stop_when_armed, &probe), poly_ok);
  poly_value slow = nullptr;
  ASSERT_EQ(poly_create_function(thread_, context_, slow_native, nullptr, &slow), poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, global, "slow", slow), poly_ok);
  // The callback falls due while the thread is in native code of this context, and the script
  // ends without running script code again.
  ASSERT_EQ(eval(thread_, context_, "slow()"), poly_ok);

  ::poly_context other = build_context(thread_, nullptr);
  // The guard thread names the context through this reference instead of the handle that belongs
  // to the evaluating thread.
  poly_reference shared_other = nullptr;
  ASSERT_EQ(poly_create_reference(thread_, other, &shared_other), poly_ok);
  // Armed only after the second context has been built, so the exception can only hit the endless
  // loop below.
  probe.armed = true;
  // Should the callback never run again, an interrupt ends the endless loop after a while.
  std::jthread guard([&](const std::stop_token& stop) {
    poly_thread guard_thread = nullptr;
    // A thread must be attached to the isolate before it may call into it, and it detaches again
    // before it ends.
    ASSERT_EQ(poly_attach_thread(isolate_, &guard_thread), 0);
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    if (!never.wait_for(lock, stop, std::chrono::seconds(3), [] { return false; })) {
      EXPECT_EQ(poly_context_interrupt(guard_thread, shared_other), poly_ok);
    }
    EXPECT_EQ(poly_detach_thread(guard_thread), 0);
  });
  EXPECT_EQ(eval(thread_, other, "for (;;) {}"), poly_pending_exception);
  // The message tells the callback's exception apart from an interruption by the guard.
  EXPECT_EQ(last_error(thread_), "stopped by the recurring callback");
  guard.request_stop();
  // The guard works with variables of this test by reference, so it is joined before the test goes
  // on.
  guard.join();
  // The probe is a local variable; the callback has to be removed before it goes out of scope.
  ASSERT_EQ(poly_register_recurring_callback(thread_, 0, nullptr, nullptr), poly_ok);
}

// Its data must be the std::atomic<int> to count in, not a probe structure.
poly_value count_run(poly_thread thread, poly_callback_info info) {
  ++*static_cast<std::atomic<int>*>(callback_call(thread, info).data);
  return nullptr;
}

TEST_F(poly_runtime, RecurringCallbackWithTheLongestIntervalNeverFallsDue) {
  std::atomic<int> runs{0};
  // INT64_MAX nanoseconds are about 292 years. Added to a positive clock reading this no longer
  // fits into 64 bits, and the due time must not end up in the past because of it.
  ASSERT_EQ(poly_register_recurring_callback(thread_, INT64_MAX, count_run, &runs), poly_ok);
  EXPECT_EQ(eval(thread_, context_, "const until = Date.now() + 30; while (Date.now() < until) {}"),
            poly_ok);
  EXPECT_EQ(runs.load(), 0);
  ASSERT_EQ(poly_register_recurring_callback(thread_, 0, nullptr, nullptr), poly_ok);
}

// Evaluates until the context refuses (it was closed), at most `limit` long.
bool closed_within(poly_thread thread, ::poly_context context, std::chrono::milliseconds limit) {
  // Polls every 10 ms with a trivial script and counts only poly_generic_failure as closed; an
  // exception pending from the script would not do. The steady clock keeps changes of the system
  // time out of the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (eval(thread, context, "0") == poly_generic_failure) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(poly_runtime, InitializationStartsTheCloserThreadOnce) {
  ASSERT_EQ(poly_vmruntime_initialize(thread_), poly_ok);
  // A second initialization is accepted as well and must not start a second closer.
  ASSERT_EQ(poly_vmruntime_initialize(thread_), poly_ok);
  Output other_output;
  ::poly_context other = build_context(thread_, &other_output);

  const auto requested = std::chrono::steady_clock::now();
  // The request returns without waiting for the close, so the test has to poll for its effect.
  ASSERT_EQ(poly_context_request_close_async(thread_, context_), poly_ok);
  EXPECT_TRUE(closed_within(thread_, context_, std::chrono::seconds(2)));
  // Stricter than the two seconds allowed for polling: the close must be noticed within one second
  // of the request, polling delay included.
  EXPECT_LT(std::chrono::steady_clock::now() - requested, std::chrono::milliseconds(1000));
  // The slot is free again, and one closer serves the isolate.
  ASSERT_EQ(poly_context_request_close_async(thread_, other), poly_ok);
  EXPECT_TRUE(closed_within(thread_, other, std::chrono::seconds(2)));
  // Closing a context that the closer has already closed still reports success.
  EXPECT_EQ(poly_context_close(thread_, context_, false), poly_ok);
  EXPECT_EQ(poly_vmruntime_shutdown(thread_), poly_ok);
}

// The fatal path in a child process: a crash that the test's own signal handler hands to the
// library.
poly_thread crashing_thread = nullptr;

void hand_crash_to_library(int, siginfo_t* info, void* context) {
  // A signal handler receives no user data, so the thread has to come from a global that is set
  // before the handler is installed.
  poly_handle_segfault_in_thread(crashing_thread, info, context);
}

// Runs while a crash is being handled, so it uses plain write, which is allowed in a signal
// handler, and no stdio. The prefix lets the expected output tell log text from the fatal
// callback's text. The odd (void)! drops the result without a compiler warning.
void write_log(const char* bytes, size_t length, void*) {
  (void)!::write(STDERR_FILENO, "log: ", 5);
  (void)!::write(STDERR_FILENO, bytes, length);
}

void write_fatal(void*) { (void)!::write(STDERR_FILENO, "fatal callback\n", 15); }

poly_isolate crashing_isolate = nullptr;

// The embedder's handler for a crash outside any call of the library: only the isolate is
// known.
void hand_crash_in_isolate_to_library(int, siginfo_t* info, void* context) {
  poly_handle_segfault_in_isolate(crashing_isolate, info, context);
}

// Runs in the child process and does not return. Setup failures and a handler that comes back both
// exit with 1, which cannot be mistaken for the expected 99.
[[noreturn]] void crash(bool register_handlers, bool through_isolate = false) {
  // An alias for the global, so that creating the isolate also fills in what the isolate-based
  // handler reads.
  poly_isolate& isolate = crashing_isolate;
  if (poly_create_isolate(nullptr, &isolate, &crashing_thread) != 0) _exit(1);
  if (register_handlers &&
      poly_register_log_handler_callbacks(crashing_thread, write_log, ignore_flush, write_fatal,
                                          nullptr) != poly_ok) {
    _exit(1);
  }
  // The word struct is needed because a function of the same name hides the type. The action is
  // installed after the isolate has been created, so it is the handler in place when the signal
  // arrives.
  struct sigaction action {};
  action.sa_sigaction = through_isolate ? hand_crash_in_isolate_to_library : hand_crash_to_library;
  // Selects the three-argument form of the handler; without it the signal information and context
  // that the library is given would not be passed.
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, nullptr);
  ::raise(SIGSEGV);
  _exit(1);
}

TEST(poly_runtime_death, CrashReportReachesTheLogThenTheFatalCallbackThenExit99) {
  use_threadsafe_death_tests();
  // The pattern spans both lines, so it also checks the order: the log line first, then the fatal
  // callback.
  EXPECT_EXIT(crash(true), ::testing::ExitedWithCode(99),
              "log: Segmentation fault: signal 11[^\n]*instruction pointer 0x[0-9a-f]+"
              "[^\n]*\nfatal callback\n");
  // Without registered handlers the process still has to exit with 99.
  EXPECT_EXIT(crash(false), ::testing::ExitedWithCode(99), "");
  // Handing over only the isolate gives a different report, which says that the crash happened
  // outside any call.
  EXPECT_EXIT(crash(true, true), ::testing::ExitedWithCode(99),
              "log: Segmentation fault: [^\n]*outside any call of the isolate\n"
              "fatal callback\n");
}

TEST(poly_heap_exhaustion, UnboundedAllocationStopsTheScriptNotTheProcess) {
  // A small heap makes the endless allocation reach the limit soon.
  poly_thread thread = isolate_with_heap("-Xmx64m");
  ASSERT_NE(thread, nullptr);
  // This test does without the ContextTest fixture, so it opens the handle scope for its values
  // itself.
  ASSERT_EQ(poly_open_handle_scope(thread), poly_ok);
  ::poly_context exhausted = build_context(thread, nullptr);
  ::poly_context other = build_context(thread, nullptr);
  // Leaves a mark in a second context before the heap runs out, to be looked up again at the end.
  ASSERT_EQ(eval(thread, other, "globalThis.before = 1"), poly_ok);

  // The arrays stay reachable through all, so collecting cannot free them and the limit must be
  // hit. The script ends with an exception that the caller can examine.
  EXPECT_EQ(eval(thread, exhausted, "const all = []; for (;;) all.push(new Array(4096).fill({}));"),
            poly_pending_exception);
  poly_exception_handle exception = nullptr;
  ASSERT_EQ(poly_get_last_exception(thread, &exception), poly_ok);
  bool resource_exhausted = false;
  ASSERT_EQ(poly_exception_is_resource_exhausted(thread, exception, &resource_exhausted), poly_ok);
  EXPECT_TRUE(resource_exhausted);
  size_t length = 0;
  // The buffer is larger than needed: the message has 37 characters, and resizing to the reported
  // length cuts off the rest before the comparison.
  std::string message(64, '\0');
  ASSERT_EQ(poly_exception_get_message(thread, exception, message.data(), message.size(), &length),
            poly_ok);
  message.resize(length);
  EXPECT_EQ(message, "Garbage-collected heap size exceeded.");

  // That context is done; closing it succeeds; the isolate and its other contexts go on.
  EXPECT_EQ(eval(thread, exhausted, "1"), poly_generic_failure);
  // Closing has to work even though the context no longer evaluates anything.
  EXPECT_EQ(poly_context_close(thread, exhausted, false), poly_ok);
  poly_value two = nullptr;
  ::poly_context fresh = build_context(thread, nullptr);
  // A context created after the exhaustion evaluates normally, so the heap is usable again for the
  // rest of the isolate.
  ASSERT_EQ(eval(thread, fresh, "1+1", &two), poly_ok);
  int32_t value = 0;
  ASSERT_EQ(poly_value_as_int32(thread, two, &value), poly_ok);
  EXPECT_EQ(value, 2);
  // The global set before the exhaustion must still be there; a lost one would make this script
  // throw a ReferenceError.
  EXPECT_EQ(eval(thread, other, "before"), poly_ok);
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread), 0);
}

}  // namespace
}  // namespace scriptrunner::testing
