// Contexts of one isolate on several threads: parallel runs, interrupts, closing from others.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_parallel = IsolateTest;

// Opens a latch the first time its context prints.
struct PrintSignal {
  Latch printed;
  std::atomic<bool> seen{false};
  static void handler(const char*, size_t, void* data) {
    auto* signal = static_cast<PrintSignal*>(data);
    // exchange returns the previous value, so only the first print sees false and opens the latch;
    // later prints pass through.
    if (!signal->seen.exchange(true)) signal->printed.open();
  }
};

// A thread attached to the test's isolate, with a scope and a context of its own.
class Worker {
 public:
  // Must be constructed on the thread that is going to use it, as attaching applies to the calling
  // thread. EXPECT is used because ASSERT cannot appear in a constructor. The handler and its data
  // may both be null for a context whose output does not matter.
  Worker(poly_isolate isolate, poly_output_handler handler, void* data) {
    EXPECT_EQ(poly_attach_thread(isolate, &thread_), 0);
    EXPECT_EQ(poly_open_handle_scope(thread_), poly_ok);
    poly_context_builder builder = nullptr;
    EXPECT_EQ(poly_create_context_builder(thread_, nullptr, 0, &builder), poly_ok);
    EXPECT_EQ(poly_context_builder_output(thread_, builder, handler, nullptr, data), poly_ok);
    EXPECT_EQ(poly_context_builder_build(thread_, builder, &context_), poly_ok);
    EXPECT_EQ(poly_create_reference(thread_, context_, &shared_), poly_ok);
  }
  // Detaches but does not close the context, so others can still reach it through the reference
  // after the worker is gone. Has to run on the thread that constructed the worker.
  ~Worker() { EXPECT_EQ(poly_detach_thread(thread_), 0); }

  [[nodiscard]] poly_thread thread() const { return thread_; }
  [[nodiscard]] ::poly_context context() const { return context_; }
  // A reference to the context that other threads can use.
  [[nodiscard]] poly_reference shared() const { return shared_; }

 private:
  poly_thread thread_ = nullptr;
  ::poly_context context_ = nullptr;
  poly_reference shared_ = nullptr;
};

// Has four threads run a busy loop of 250 ms each in a context of their own and compares the time
// spans that the scripts print. Overlapping spans prove parallel execution without relying on
// total run time.
TEST_F(poly_parallel, ContextsOfOneIsolateRunAtTheSameTime) {
  constexpr int kThreads = 4;
  // One output per thread, so that the lines need no sorting out.
  Output outputs[kThreads];
  std::atomic<int> ready{0};
  Latch go;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      Worker worker(isolate_, Output::handler, &outputs[i]);
      // A first evaluation moves the one-time engine setup in front of the starting signal, so it
      // cannot delay a loop's beginning.
      EXPECT_EQ(eval(worker.thread(), worker.context(), "0"), poly_ok);  // engine instance ready
      ready.fetch_add(1);
      go.wait();
      // Each script reports when its own busy loop began and ended.
      EXPECT_EQ(eval(worker.thread(), worker.context(),
                     "const begin = Date.now(); while (Date.now() < begin + 250) {}"
                     "print(begin + ' ' + Date.now())"),
                poly_ok);
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  // All four workers have reported ready by now, so they leave the latch close together.
  go.open();
  for (auto& thread : threads) thread.join();

  // Starting values that any printed time replaces: 0 for the maximum and 1e300 for the minimum.
  double latest_begin = 0;
  double earliest_end = 1e300;
  for (const Output& output : outputs) {
    double begin = 0;
    double end = 0;
    ASSERT_EQ(std::sscanf(output.text().c_str(), "%lf %lf", &begin, &end), 2) << output.text();
    latest_begin = std::max(latest_begin, begin);
    earliest_end = std::min(earliest_end, end);
  }
  // Serialised runs could not all have begun before the first one ended.
  EXPECT_LT(latest_begin, earliest_end);
}

// An endless script on a thread of its own: `after` runs there once the script has stopped,
// with the status and message it stopped with. Other threads reach the context through
// shared(), from when the script has started.
class EndlessScript {
 public:
  using After = std::function<void(Worker&, poly_status, const std::string&)>;

  EndlessScript(poly_isolate isolate, After after)
      : thread_([this, isolate, after = std::move(after)] {
          Worker worker(isolate, PrintSignal::handler, &signal_);
          // Set before the script prints. The latch opened by that print then makes the value
          // visible to the thread waiting in the constructor.
          shared_ = worker.shared();
          const poly_status status =
              eval(worker.thread(), worker.context(), "print('started'); for (;;) {}");
          // The message is fetched before the callback makes calls of its own, which could replace
          // the last error. The worker is still attached while the callback runs.
          after(worker, status, last_error(worker.thread()));
        }) {
    // Returning only once the script has printed means that shared() is set and the context is
    // executing as soon as the object exists.
    signal_.printed.wait();
  }
  // Blocks until the script has stopped, so a test must interrupt or cancel the context before
  // this object goes out of scope.
  ~EndlessScript() { thread_.join(); }

  [[nodiscard]] poly_reference shared() const { return shared_; }

 private:
  PrintSignal signal_;
  poly_reference shared_ = nullptr;
  // Has to stay the last member: members are initialised in declaration order, and the thread uses
  // signal_ and shared_ as soon as it starts.
  std::thread thread_;
};

TEST_F(poly_parallel, InterruptStopsOnlyTheRunningScript) {
  // The callback holds the checks and runs on the script's thread; the destructor's join makes the
  // test wait for them.
  EndlessScript running(isolate_, [](Worker& worker, poly_status status, const std::string& error) {
    EXPECT_EQ(status, poly_pending_exception);
    EXPECT_EQ(error, "Script execution was interrupted.");
    poly_exception_handle exception = nullptr;
    EXPECT_EQ(poly_get_last_exception(worker.thread(), &exception), poly_ok);
    ASSERT_NE(exception, nullptr);
    // The flags start with the opposite of what is expected, so a call that wrote nothing would be
    // noticed.
    bool interrupted = false;
    bool cancelled = true;
    bool has_object = true;
    EXPECT_EQ(poly_exception_is_interrupted(worker.thread(), exception, &interrupted), poly_ok);
    EXPECT_EQ(poly_exception_is_cancelled(worker.thread(), exception, &cancelled), poly_ok);
    EXPECT_EQ(poly_exception_has_object(worker.thread(), exception, &has_object), poly_ok);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(cancelled);
    // The interruption is not a value thrown by the script, so there is no exception object to
    // hand out.
    EXPECT_FALSE(has_object);
    // The context evaluates again afterwards.
    poly_value two = nullptr;
    ASSERT_EQ(eval(worker.thread(), worker.context(), "1 + 1", &two), poly_ok);
    int32_t value = 0;
    EXPECT_EQ(poly_value_as_int32(worker.thread(), two, &value), poly_ok);
    EXPECT_EQ(value, 2);
  });
  // Called from the test's own thread, which never entered the context; the reference is enough to
  // reach it.
  EXPECT_EQ(poly_context_interrupt(thread_, running.shared()), poly_ok);
}

TEST_F(poly_parallel, CloseFromAnotherThreadCancelsOrRefuses) {
  EndlessScript running(isolate_, [](Worker& worker, poly_status status, const std::string& error) {
    EXPECT_EQ(status, poly_pending_exception);
    EXPECT_EQ(error, "Script execution was cancelled.");
    poly_exception_handle exception = nullptr;
    EXPECT_EQ(poly_get_last_exception(worker.thread(), &exception), poly_ok);
    bool cancelled = false;
    EXPECT_EQ(poly_exception_is_cancelled(worker.thread(), exception, &cancelled), poly_ok);
    EXPECT_TRUE(cancelled);
    // Cancelling closes the context for good, in contrast to an interrupt, after which it
    // evaluates again.
    EXPECT_EQ(eval(worker.thread(), worker.context(), "1"), poly_generic_failure);
  });
  const poly_reference shared = running.shared();
  poly_engine engine = nullptr;
  ASSERT_EQ(poly_context_get_engine(thread_, shared, &engine), poly_ok);
  // Both refusals must leave the script running, as the last close has to find it still executing
  // and cancel it.
  EXPECT_EQ(poly_engine_close(thread_, engine, false), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "One of the context instances is currently executing. Set cancelIfExecuting to true "
            "to stop the execution on this thread.");
  EXPECT_EQ(poly_context_close(thread_, shared, false), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "The context is currently executing on another thread. Set cancelIfExecuting to true "
            "to stop the execution on this thread.");
  EXPECT_EQ(poly_context_close(thread_, shared, true), poly_ok);
}

int32_t int_of(poly_thread thread, poly_value value) {
  // Starts at -1, so a failed conversion cannot pass for one of the counts 1 to 3 that the callers
  // expect.
  int32_t number = -1;
  EXPECT_EQ(poly_value_as_int32(thread, value, &number), poly_ok);
  return number;
}

// The thread that made a context keeps its engine state between calls; other threads that
// run in the context meanwhile, or close it, must find the context as that thread left it.
TEST_F(poly_parallel, ThreadsTakeTurnsInOneContextAndAnyOfThemMayCloseIt) {
  // The latches force one order in both rounds: the owner sets n to 1, the test thread raises it
  // to 2, the owner to 3, and the test thread reads 3 and closes. A thread working on an outdated
  // state would see a smaller number.
  for (const bool owner_alive_at_close : {true, false}) {
    SCOPED_TRACE(owner_alive_at_close ? "owner alive at close" : "owner gone at close");
    Latch made;
    Latch other_ran;
    Latch owner_ran_again;
    Latch closed;
    poly_reference shared = nullptr;
    std::thread owner([&] {
      Worker worker(isolate_, nullptr, nullptr);
      // Written before made is opened and read by the other thread only after waiting for it, so
      // the latch orders the two accesses.
      shared = worker.shared();
      EXPECT_EQ(eval(worker.thread(), worker.context(), "globalThis.n = 1"), poly_ok);
      made.open();
      other_ran.wait();
      poly_value n = nullptr;
      ASSERT_EQ(eval(worker.thread(), worker.context(), "n += 1", &n), poly_ok);
      EXPECT_EQ(int_of(worker.thread(), n), 3);
      owner_ran_again.open();
      // Returning destroys the worker and detaches its thread while the context is still open.
      if (!owner_alive_at_close) return;
      closed.wait();
      EXPECT_EQ(eval(worker.thread(), worker.context(), "n"), poly_generic_failure);
    });
    made.wait();
    poly_value n = nullptr;
    ASSERT_EQ(eval(thread_, shared, "n += 1", &n), poly_ok);
    EXPECT_EQ(int_of(thread_, n), 2);
    other_ran.open();
    owner_ran_again.wait();
    // Joining here makes certain that the owner is gone before the context is used and closed from
    // this thread.
    if (!owner_alive_at_close) owner.join();
    ASSERT_EQ(eval(thread_, shared, "n", &n), poly_ok);
    EXPECT_EQ(int_of(thread_, n), 3);
    // Closing without cancelling works because no script is running: a living owner is waiting on
    // a latch, outside any call.
    EXPECT_EQ(poly_context_close(thread_, shared, false), poly_ok);
    closed.open();
    // In the second round the thread was already joined above, and joining it again would throw.
    if (owner.joinable()) owner.join();
  }
}

TEST_F(poly_parallel, AsynchronousCloseHasOneSlot) {
  ::poly_context first = build_context(thread_, nullptr);
  ::poly_context second = build_context(thread_, nullptr);
  EXPECT_EQ(poly_context_request_close_async(thread_, first), poly_ok);
  // The slot is shared by the isolate's contexts: the second request names a different context and
  // is still refused while the first holds the slot.
  EXPECT_EQ(poly_context_request_close_async(thread_, second), poly_generic_failure);
  // A non-null marker, so that the null check proves that the call wrote the pointer. This refusal
  // records no error information, although its status is a failure.
  const poly_extended_error_info* info = reinterpret_cast<const poly_extended_error_info*>(1);
  ASSERT_EQ(poly_get_last_error_info(thread_, &info), poly_ok);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(poly_context_request_close_async(thread_, nullptr), poly_generic_failure);
  // An invented handle value is refused in the same way as a null one, again without error
  // information.
  EXPECT_EQ(poly_context_request_close_async(thread_, reinterpret_cast<poly_handle>(999)),
            poly_generic_failure);
  ASSERT_EQ(poly_get_last_error_info(thread_, &info), poly_ok);
  EXPECT_EQ(info, nullptr);
}

}  // namespace
}  // namespace scriptrunner::testing
