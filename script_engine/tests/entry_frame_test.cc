// Entry frame, per-thread error state, handle scopes and global references.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

using poly_entry = IsolateTest;

// Checks the layer that API calls pass through: status codes, the per-thread error record,
// numbered handles in nested scopes and references that outlive them. Handles are pointer-typed
// numbers, so the tests convert them to and from integers to see which slot was given out or to
// forge invalid ones. Engine builders serve as the sample object because they need neither a
// context nor a script. Most of the numbers expected here depend on a fresh thread with exactly
// one open scope, so an extra handle early in a test shifts the later ones.
poly_handle as_handle(int64_t value) { return reinterpret_cast<poly_handle>(value); }
int64_t as_number(poly_handle handle) { return reinterpret_cast<int64_t>(handle); }

// Each call places one more handle in the innermost open scope, which the slot-counting tests rely
// on. A failure is recorded without stopping the test, and null is returned.
poly_engine_builder new_builder(poly_thread thread) {
  poly_engine_builder builder = nullptr;
  EXPECT_EQ(poly_create_engine_builder(thread, nullptr, 0, &builder), poly_ok);
  return builder;
}

// Pins values that callers compiled against the header depend on. It needs no isolate and so does
// not use the fixture.
TEST(poly_entry_constants, StatusCodesAndRecordLayout) {
  EXPECT_EQ(poly_ok, 0);
  EXPECT_EQ(poly_generic_failure, 1);
  EXPECT_EQ(poly_pending_exception, 2);
  EXPECT_EQ(sizeof(poly_extended_error_info), 24u);
  EXPECT_EQ(offsetof(poly_extended_error_info, error_message), 0u);
  // With the code at offset 20 and a total size of 24, the code fills the last four bytes of the
  // record.
  EXPECT_EQ(offsetof(poly_extended_error_info, error_code), 20u);
}

// The record and the pending exception belong to a thread, so a newly attached one must report
// neither. No handle scope is opened here, so both reads must work without one.
TEST_F(poly_entry, FreshThreadHasNoErrorRecord) {
  poly_thread fresh = nullptr;
  std::thread([&] {
    ASSERT_EQ(poly_attach_thread(isolate_, &fresh), 0);
    // The address 1 is never dereferenced. It only makes the pointer non-null, so that the null
    // expected below must come from the call.
    const poly_extended_error_info* info = reinterpret_cast<const poly_extended_error_info*>(1);
    EXPECT_EQ(poly_get_last_error_info(fresh, &info), poly_ok);
    EXPECT_EQ(info, nullptr);
    poly_exception_handle exception = as_handle(7);
    EXPECT_EQ(poly_get_last_exception(fresh, &exception), poly_ok);
    EXPECT_EQ(exception, nullptr);
    // The thread detaches itself before it ends; the join then keeps the captured locals alive
    // until the lambda is done.
    EXPECT_EQ(poly_detach_thread(fresh), 0);
  }).join();
}

// Pairs the parameter name expected in the message with a call that passes null for that
// parameter. The same name may occur for several functions.
struct NullArgumentCase {
  const char* name;
  poly_status (*call)(poly_thread thread, poly_engine_builder builder);
};

// Every entry must fail with its parameter's name in the record. Each failing call replaces the
// previous record, so the cases can run one after another on the same thread.
TEST_F(poly_entry, NullArgumentsNameTheParameter) {
  const NullArgumentCase cases[] = {
      {"handle",
       [](poly_thread t, poly_engine_builder) {
         poly_reference r;
         return poly_create_reference(t, nullptr, &r);
       }},
      {"reference",
       [](poly_thread t, poly_engine_builder b) { return poly_create_reference(t, b, nullptr); }},
      {"reference",
       [](poly_thread t, poly_engine_builder) { return poly_delete_reference(t, nullptr); }},
      {"result",
       [](poly_thread t, poly_engine_builder) {
         return poly_create_engine_builder(t, nullptr, 0, nullptr);
       }},
      {"permitted_languages",
       [](poly_thread t, poly_engine_builder) {
         poly_engine_builder b;
         return poly_create_engine_builder(t, nullptr, 1, &b);
       }},
      {"engine_builder",
       [](poly_thread t, poly_engine_builder) {
         return poly_engine_builder_option(t, nullptr, "k", "v");
       }},
      {"key_utf8",
       [](poly_thread t, poly_engine_builder b) {
         return poly_engine_builder_option(t, b, nullptr, "v");
       }},
      {"value_utf8",
       [](poly_thread t, poly_engine_builder b) {
         return poly_engine_builder_option(t, b, "k", nullptr);
       }},
      {"result", [](poly_thread t,
                    poly_engine_builder b) { return poly_engine_builder_build(t, b, nullptr); }},
  };
  // One builder serves all cases, since each call is expected to fail on its null argument.
  const poly_engine_builder builder = new_builder(thread_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(thread_, builder), poly_generic_failure);
    const poly_extended_error_info* info = nullptr;
    ASSERT_EQ(poly_get_last_error_info(thread_, &info), poly_ok);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->error_code, poly_generic_failure);
    const std::string expected =
        std::string(c.name) + " must be not be null\nThe full stack trace is:\n";
    // Only the beginning is compared, up to and including the trace heading, because the trace
    // itself may differ between runs.
    EXPECT_EQ(std::string(info->error_message).substr(0, expected.size()), expected);
  }
}

// A record is owned by the library and is valid only until a later call replaces or clears it.
// Callers that need the text longer must copy it.
TEST_F(poly_entry, ErrorRecordLivesUntilTheNextCall) {
  EXPECT_EQ(poly_delete_reference(thread_, nullptr), poly_generic_failure);
  const poly_extended_error_info* first = nullptr;
  ASSERT_EQ(poly_get_last_error_info(thread_, &first), poly_ok);
  ASSERT_NE(first, nullptr);
  // The copy is needed because the next read frees the record that `first` points to.
  const std::string text = first->error_message;

  // A second read builds a fresh record with the same text and frees the first.
  const poly_extended_error_info* second = nullptr;
  ASSERT_EQ(poly_get_last_error_info(thread_, &second), poly_ok);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->error_message, text);

  // A null result pointer fails without touching what the next read returns.
  EXPECT_EQ(poly_get_last_error_info(thread_, nullptr), poly_generic_failure);
  // The message still names "reference" from the failed delete, so the failed read did not record
  // an error of its own.
  EXPECT_EQ(last_error(thread_), "reference must be not be null");

  // A successful call clears the failure.
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  // Starts non-null so that the null below has to be written by the call; the old pointer is not
  // followed.
  const poly_extended_error_info* after = second;
  ASSERT_EQ(poly_get_last_error_info(thread_, &after), poly_ok);
  EXPECT_EQ(after, nullptr);
}

// Handles are numbered from 1 across all open scopes, and closing a scope gives its numbers back.
// The test follows that count exactly, so adding a handle changes every later expectation.
TEST_F(poly_entry, NestedScopesNumberAndReuseSlots) {
  // SetUp opened the outermost scope on a fresh thread: its first handles are 1 and 2.
  const poly_engine_builder outer = new_builder(thread_);
  EXPECT_EQ(as_number(outer), 1);
  EXPECT_EQ(as_number(new_builder(thread_)), 2);

  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  // An inner scope continues the count of the outer one and does not restart at 1.
  EXPECT_EQ(as_number(new_builder(thread_)), 3);
  // Handles of an outer scope stay readable while an inner one is open.
  EXPECT_EQ(poly_engine_builder_option(thread_, outer, "inspect", "9229"), poly_ok);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);

  // The closed scope's slot is handed out again; a handle beyond the live range fails.
  EXPECT_EQ(poly_engine_builder_option(thread_, as_handle(3), "inspect", "1"),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot get object from beyond the live object range.");
  EXPECT_EQ(as_number(new_builder(thread_)), 3);

  // Many nested scopes and many handles: every handle still resolves.
  std::vector<poly_engine_builder> builders;
  for (int scope = 0; scope < 5; ++scope) {
    ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
    for (int i = 0; i < 20; ++i) builders.push_back(new_builder(thread_));
  }
  // All five scopes are still open, so the 100 handles, numbered 4 to 103, must resolve whichever
  // scope they came from.
  for (poly_engine_builder builder : builders) {
    ASSERT_EQ(poly_engine_builder_option(thread_, builder, "inspect", "1"), poly_ok);
  }
  for (int scope = 0; scope < 5; ++scope) ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  // Closing the five scopes leaves handles 1 to 3 live, which makes 4 the next number.
  EXPECT_EQ(as_number(new_builder(thread_)), 4);
}

TEST_F(poly_entry, ScopeAndHandleFailures) {
  const poly_engine_builder builder = new_builder(thread_);
  // 2147483648 is one more than an int32 can hold and gets a different message from a handle that
  // is merely out of range. The int64_t makes the shift happen in 64 bits.
  EXPECT_EQ(poly_engine_builder_option(thread_, as_handle(int64_t{1} << 31), "k", "v"),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Invalid poly_reference or poly_handle.");

  // Closes the scope from SetUp, leaving the thread with none; the calls up to the reopening at
  // the end test that state.
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  EXPECT_EQ(poly_engine_builder_option(thread_, builder, "k", "v"), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot get object with empty frame stack");
  poly_engine_builder unplaced = nullptr;
  EXPECT_EQ(poly_create_engine_builder(thread_, nullptr, 0, &unplaced), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot create handle with empty frame stack");
  // A failed creation leaves the caller's variable as it was.
  EXPECT_EQ(unplaced, nullptr);
  EXPECT_EQ(poly_close_handle_scope(thread_), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "Invalid frame pop request. Requested frame to pop: 0, Frame count: 0");
  // Opening must still work after the failed close, so that failure has not upset the scope count.
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
}

TEST_F(poly_entry, WrongKindOfHandleIsAClassCastFailure) {
  poly_engine engine = nullptr;
  ASSERT_EQ(poly_engine_builder_build(thread_, new_builder(thread_), &engine), poly_ok);
  // The compiler accepts an engine where a builder is expected, because handle types are
  // interchangeable in C; the kind is checked when the call runs.
  EXPECT_EQ(poly_engine_builder_option(thread_, engine, "inspect", "1"), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Cannot cast engine to engine builder");
}

// A reference holds its object apart from any scope and can be used on other threads of the
// isolate until it is deleted. After that, its value must stay invalid even when its slot is used
// again.
TEST_F(poly_entry, GlobalReferencesOutliveScopesAndThreads) {
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
  poly_reference reference = nullptr;
  ASSERT_EQ(poly_create_reference(thread_, new_builder(thread_), &reference), poly_ok);
  // References are negative and scope handles positive, so one parameter can take either and the
  // sign tells them apart.
  EXPECT_LT(as_number(reference), 0);
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);

  // The scope in which the builder was created is closed, so only the reference can still lead to
  // it.
  EXPECT_EQ(poly_engine_builder_option(thread_, reference, "inspect", "1"), poly_ok);
  std::thread([&] {
    poly_thread other = nullptr;
    ASSERT_EQ(poly_attach_thread(isolate_, &other), 0);
    // Scopes belong to a thread. The new thread needs its own to hold the engine handle that the
    // build returns.
    ASSERT_EQ(poly_open_handle_scope(other), poly_ok);
    poly_engine engine = nullptr;
    EXPECT_EQ(poly_engine_builder_build(other, reference, &engine), poly_ok);
    EXPECT_NE(engine, nullptr);
    EXPECT_EQ(poly_detach_thread(other), 0);
  }).join();

  ASSERT_EQ(poly_delete_reference(thread_, reference), poly_ok);
  EXPECT_EQ(poly_engine_builder_option(thread_, reference, "inspect", "1"), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Invalid handle");

  // The freed slot is reused; deleting the old reference again fails and leaves the new one.
  poly_reference reused = nullptr;
  ASSERT_EQ(poly_create_reference(thread_, new_builder(thread_), &reused), poly_ok);
  // The old value must not match the new reference although both use the same slot; otherwise a
  // late second delete would release somebody else's object.
  EXPECT_EQ(poly_delete_reference(thread_, reference), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "Invalid handle");
  EXPECT_EQ(poly_engine_builder_option(thread_, reused, "inspect", "1"), poly_ok);
  EXPECT_EQ(poly_delete_reference(thread_, reused), poly_ok);
}

// Without a thread there is nowhere to keep an error record, so a null thread ends the process
// instead of returning a status.
TEST(poly_entry_death, NullThreadEndsTheProcessWithStatus2) {
  // The style has to be set before EXPECT_EXIT starts its child process, because it decides how
  // that child is created.
  use_threadsafe_death_tests();
  // The call runs in the child process, so the test itself survives. The pattern is matched
  // against the child's standard error, which is why the dot and parentheses are escaped.
  EXPECT_EXIT(
      poly_open_handle_scope(nullptr), ::testing::ExitedWithCode(2),
      "^Fatal error: Failed to enter the specified IsolateThread context\\. \\(code 2\\)\n$");
}

}  // namespace
}  // namespace scriptrunner::testing
