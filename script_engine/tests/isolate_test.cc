// Isolates and threads: parameters, attachment counts, concurrent threads, teardown.
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// Runs one table through poly_set_isolate_params, covering both outcomes. A null record, a first
// entry that is a real string, or a null vector with a non-zero count is expected to give 1. The
// first slot has to be null, so the option proper starts at index 1.
TEST(poly_isolate, SetIsolateParamsTable) {
  char program[] = "program";
  char option[] = "-Xmx64m";
  char* placeholder_first[] = {nullptr, option};
  char* program_first[] = {program, option};
  struct Case {
    const char* description;
    bool with_record;
    int argc;
    char** argv;
    int expected;
  } cases[] = {
      {"null record", false, 1, placeholder_first, 1},
      {"placeholder then option", true, 2, placeholder_first, 0},
      {"program name first", true, 2, program_first, 1},
      {"null vector with entries", true, 1, nullptr, 1},
      {"no entries, null vector", true, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    poly_isolate_params params;
    // The non-zero fill makes both outcomes visible: on failure the record must still equal the
    // copy taken here, and on success the zero checks below prove that the fields were written
    // rather than zero by luck.
    std::memset(&params, 0x5a, sizeof(params));
    const poly_isolate_params before = params;
    const int result = poly_set_isolate_params(c.with_record ? &params : nullptr, c.argc, c.argv);
    EXPECT_EQ(result, c.expected);
    if (result != 0) {
      // A rejected call must not leave a half-filled record. In the null record case the call has
      // no access to params, so the comparison holds trivially there.
      EXPECT_EQ(std::memcmp(&params, &before, sizeof(params)), 0);
      continue;
    }
    EXPECT_EQ(params.version, 4);
    EXPECT_EQ(params.reserved_setting_8, 0);
    EXPECT_EQ(params.reserved_setting_16, 0);
    EXPECT_EQ(params.reserved_setting_24, 0);
    EXPECT_EQ(params.argc, c.argc);
    // The pointer itself is compared, not the strings: the record refers to the caller's vector,
    // which therefore has to outlive the use of the record.
    EXPECT_EQ(params.argv, c.argv);
    EXPECT_EQ(params.reserved_setting_48, 0);
    EXPECT_EQ(params.reserved_flag_52, 0);
    EXPECT_EQ(params.reserved_flag_53, 0);
  }
}

// Option texts are judged when the isolate is created, not when the record is filled. For
// "-Xmx12q" the fill returns 0 and the creation returns 4, as it does for a size option without a
// number and for an unknown option.
TEST(poly_isolate, CreateWithHeapOptions) {
  struct Case {
    const char* option;
    int expected;
  } cases[] = {
      {"-Xmx64m", 0}, {"-Xms16M", 0}, {"-Xmn8388608", 0}, {"-Xmx1g", 0},
      {"-Xmx", 4},    {"-Xmx12q", 4}, {"-verbose", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // argv takes mutable char pointers, so the literal is copied into a string. Both the string
    // and argv must stay alive until poly_create_isolate has run, because the record holds just
    // the pointer.
    std::string text = c.option;
    char* argv[] = {nullptr, text.data()};
    poly_isolate_params params;
    ASSERT_EQ(poly_set_isolate_params(&params, 2, argv), 0);
    poly_isolate isolate = nullptr;
    poly_thread thread = nullptr;
    ASSERT_EQ(poly_create_isolate(&params, &isolate, &thread), c.expected);
    // Only a successful creation gives a thread handle to tear down with; doing it inside the loop
    // ends one isolate before the next case creates its own.
    if (c.expected == 0) {
      EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(thread), 0);
    }
  }
  // The 2 comes from the null output pointers: a null parameter record is accepted, as the other
  // tests here create their isolates with one.
  EXPECT_EQ(poly_create_isolate(nullptr, nullptr, nullptr), 2);
}

// Creation counts as the first attachment of the calling thread. Attaching again returns the same
// handle and raises the count to 2, so the first detach leaves 1 and the handle valid, and the
// second brings it to 0 and the current thread to null.
TEST(poly_isolate, RepeatedAttachIsCounted) {
  poly_isolate isolate = nullptr;
  poly_thread thread = nullptr;
  ASSERT_EQ(poly_create_isolate(nullptr, &isolate, &thread), 0);
  EXPECT_EQ(poly_get_isolate(thread), isolate);
  EXPECT_EQ(poly_get_current_thread(isolate), thread);

  poly_thread again = nullptr;
  ASSERT_EQ(poly_attach_thread(isolate, &again), 0);
  EXPECT_EQ(again, thread);
  ASSERT_EQ(poly_detach_thread(thread), 0);
  // Still attached once: the handle keeps working.
  EXPECT_EQ(poly_get_current_thread(isolate), thread);
  EXPECT_EQ(poly_open_handle_scope(thread), poly_ok);
  ASSERT_EQ(poly_detach_thread(thread), 0);
  EXPECT_EQ(poly_get_current_thread(isolate), nullptr);

  poly_thread reattached = nullptr;
  // The isolate outlives its last detached thread, so the same thread can attach to it again.
  ASSERT_EQ(poly_attach_thread(isolate, &reattached), 0);
  EXPECT_EQ(poly_get_current_thread(isolate), reattached);
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(reattached), 0);
  // After teardown the isolate value is stale, and attaching to it is expected to be refused with
  // 3.
  EXPECT_EQ(poly_attach_thread(isolate, &reattached), 3);
  EXPECT_EQ(poly_get_isolate(nullptr), nullptr);
}

// Stresses attachment bookkeeping with 8 threads of 50 rounds, 400 attachments in all, while they
// share one builder. Each round goes through a full cycle of attach, scope, reference and detach,
// so leftovers of one round would disturb the next.
TEST(poly_isolate, EightThreadsAttachScopeReferenceDetach) {
  poly_isolate isolate = nullptr;
  poly_thread main_thread = nullptr;
  ASSERT_EQ(poly_create_isolate(nullptr, &isolate, &main_thread), 0);
  ASSERT_EQ(poly_open_handle_scope(main_thread), poly_ok);
  poly_engine_builder shared_builder = nullptr;
  ASSERT_EQ(poly_create_engine_builder(main_thread, nullptr, 0, &shared_builder), poly_ok);
  poly_reference shared = nullptr;
  // A reference is what lets the workers use a builder made on the main thread; they receive it in
  // place of an ordinary builder handle.
  ASSERT_EQ(poly_create_reference(main_thread, shared_builder, &shared), poly_ok);

  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        poly_thread thread = nullptr;
        // Every later step is guarded by ok, so the first failure skips the rest of the round and
        // a round adds at most 1 to the failure count.
        bool ok = poly_attach_thread(isolate, &thread) == 0;
        ok = ok && poly_open_handle_scope(thread) == poly_ok;
        poly_engine_builder builder = nullptr;
        ok = ok && poly_create_engine_builder(thread, nullptr, 0, &builder) == poly_ok;
        poly_reference reference = nullptr;
        ok = ok && poly_create_reference(thread, builder, &reference) == poly_ok;
        poly_engine engine = nullptr;
        // Builds from the main thread's builder and then from the worker's own, both through
        // references, so that concurrent use of the shared one is covered as well.
        ok = ok && poly_engine_builder_build(thread, shared, &engine) == poly_ok;
        ok = ok && poly_engine_builder_build(thread, reference, &engine) == poly_ok;
        ok = ok && poly_delete_reference(thread, reference) == poly_ok;
        ok = ok && poly_close_handle_scope(thread) == poly_ok;
        ok = ok && poly_detach_thread(thread) == 0;
        if (!ok) failures.fetch_add(1);
      }
    });
  }
  // The workers use the shared reference until their last round, so they must all have ended
  // before it is deleted and the isolate goes away.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(poly_delete_reference(main_thread, shared), poly_ok);
  // The main thread's handle scope is still open here; teardown is expected to succeed regardless.
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(main_thread), 0);
}

TEST(poly_isolate, TeardownAfterThreadsEndedAttached) {
  poly_isolate isolate = nullptr;
  poly_thread main_thread = nullptr;
  ASSERT_EQ(poly_create_isolate(nullptr, &isolate, &main_thread), 0);

  // A thread that ends while attached is detached with it.
  std::thread([&] {
    poly_thread thread = nullptr;
    ASSERT_EQ(poly_attach_thread(isolate, &thread), 0);
    // Neither the scope nor the attachment is ended by hand, so the thread exits with an open
    // scope and a live builder in it.
    ASSERT_EQ(poly_open_handle_scope(thread), poly_ok);
    poly_engine_builder builder = nullptr;
    ASSERT_EQ(poly_create_engine_builder(thread, nullptr, 0, &builder), poly_ok);
  }).join();

  // A single-thread teardown is refused while another thread is attached, the full one not.
  Latch attached;
  // Keeps the idle thread alive and attached across both teardown calls. If it ended earlier it
  // would be detached, and the refusal expected below would not occur.
  Latch torn_down;
  std::thread idle([&] {
    poly_thread thread = nullptr;
    ASSERT_EQ(poly_attach_thread(isolate, &thread), 0);
    attached.open();
    torn_down.wait();
  });
  attached.wait();
  // The 5 reports the other attached thread. The refusal must leave the isolate intact, since the
  // next line tears it down with the same handle.
  EXPECT_EQ(poly_tear_down_isolate(main_thread), 5);
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(main_thread), 0);
  // Opened only after the teardown; the idle thread then makes no further API call and simply
  // exits.
  torn_down.open();
  idle.join();

  std::thread([&] { EXPECT_EQ(poly_get_current_thread(isolate), nullptr); }).join();
}

// Holds the printing thread inside its call until released.
struct BlockingOutput {
  Latch entered;
  Latch release;
  // Runs on the thread that executes print, with data pointing at the BlockingOutput registered on
  // the context builder. It opens entered before it waits, which tells the main thread that the
  // call is in progress and will stay so.
  static void handler(const char*, size_t, void* data) {
    auto* output = static_cast<BlockingOutput*>(data);
    output->entered.open();
    output->release.wait();
  }
};

TEST(poly_isolate, TeardownRefusedWhileAnotherThreadIsInsideACall) {
  poly_isolate isolate = nullptr;
  poly_thread main_thread = nullptr;
  ASSERT_EQ(poly_create_isolate(nullptr, &isolate, &main_thread), 0);
  // The context keeps a pointer to this object, so it is declared before the thread and outlives
  // it.
  BlockingOutput output;
  std::thread printing([&] {
    poly_thread thread = nullptr;
    ASSERT_EQ(poly_attach_thread(isolate, &thread), 0);
    ASSERT_EQ(poly_open_handle_scope(thread), poly_ok);
    poly_context_builder builder = nullptr;
    ASSERT_EQ(poly_create_context_builder(thread, nullptr, 0, &builder), poly_ok);
    ASSERT_EQ(
        poly_context_builder_output(thread, builder, BlockingOutput::handler, nullptr, &output),
        poly_ok);
    poly_context context = nullptr;
    ASSERT_EQ(poly_context_builder_build(thread, builder, &context), poly_ok);
    EXPECT_EQ(poly_context_eval(thread, context, "js", "t.js", "print('inside')", nullptr),
              poly_ok);
  });
  output.entered.wait();
  // Only the refusal is pinned, not its number. The blocked script must survive it: the printing
  // thread still expects its evaluation to return poly_ok.
  EXPECT_NE(poly_detach_all_threads_and_tear_down_isolate(main_thread), 0);
  // Must come before the join, as the printing thread cannot leave the handler until release is
  // open.
  output.release.open();
  printing.join();
  // The thread ended attached, with a context and its engine instance alive.
  EXPECT_EQ(poly_detach_all_threads_and_tear_down_isolate(main_thread), 0);
}

TEST(poly_isolate, TearDownWithOnlyTheCallerAttached) {
  poly_isolate isolate = nullptr;
  poly_thread thread = nullptr;
  ASSERT_EQ(poly_create_isolate(nullptr, &isolate, &thread), 0);
  // This thread begins unattached and tries the main thread's handle, which is refused with 3 for
  // teardown and detach alike. It then attaches and detaches properly, so that the main thread is
  // the only one attached when the single-thread teardown runs.
  std::thread([&] {
    poly_thread other = nullptr;
    EXPECT_EQ(poly_get_current_thread(isolate), nullptr);
    EXPECT_EQ(poly_tear_down_isolate(thread), 3);  // not the caller's handle
    EXPECT_EQ(poly_detach_thread(thread), 3);
    ASSERT_EQ(poly_attach_thread(isolate, &other), 0);
    EXPECT_EQ(poly_detach_thread(other), 0);
  }).join();
  EXPECT_EQ(poly_tear_down_isolate(thread), 0);
}

}  // namespace
}  // namespace scriptrunner::testing
