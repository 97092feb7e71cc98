// Native functions that scripts call: arguments and data, the pending callback exception, the
// per-call handle frame.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// What a test's callbacks share; given to them as their data pointer.
struct Scene {
  ::poly_context context = nullptr;
  // Handles from the most recent call of sum; they are only used during that call.
  std::vector<poly_value> arguments;
  size_t count = 0;
  // Used in two directions: sum records the data pointer it received here, while the capping test
  // stores the address of its expectations here beforehand.
  void* data = nullptr;
};

// The test's context, set up with a function `name` running `callback` with `data`.
class poly_callbacks : public ContextTest {
 protected:
  // The base class has to run first, because context_ is copied into the scene for callbacks that
  // create values.
  void SetUp() override {
    ContextTest::SetUp();
    scene_.context = context_;
  }

  // Puts the function among the global bindings of 'js', where scripts find it by its plain name.
  // A failed assertion leaves only this helper, not the test that called it.
  void define(const char* name, poly_callback callback, void* data) {
    poly_value function = nullptr;
    ASSERT_EQ(poly_create_function(thread_, context_, callback, data, &function), poly_ok);
    poly_value global = nullptr;
    ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
    ASSERT_EQ(poly_value_put_member(thread_, global, name, function), poly_ok);
  }
  void define(const char* name, poly_callback callback) { define(name, callback, &scene_); }

  // The result of a script expression as text.
  std::string text(const std::string& code) { return display_of(value_of(code)); }

  Scene scene_;
};

// Valid only for functions defined with the scene as their data, since the cast is unchecked. The
// null array asks for the count and the data alone.
Scene& scene_of(poly_thread thread, poly_callback_info info) {
  size_t count = 0;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
  return *static_cast<Scene*>(data);
}

// Records its arguments in the scene and returns their sum.
poly_value sum(poly_thread thread, poly_callback_info info) {
  Scene& scene = scene_of(thread, info);
  size_t count = 0;
  void* data = nullptr;
  // Two steps: the first call learns how many arguments there are, the second fills an array of
  // exactly that size. Without arguments the array is empty and the sum is 0.
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
  scene.count = count;
  scene.data = data;
  scene.arguments.assign(count, nullptr);
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, scene.arguments.data(), &data), poly_ok);
  double total = 0;
  for (poly_value argument : scene.arguments) {
    double value = 0;
    EXPECT_EQ(poly_value_as_double(thread, argument, &value), poly_ok);
    total += value;
  }
  poly_value result = nullptr;
  EXPECT_EQ(poly_create_double(thread, scene.context, total, &result), poly_ok);
  return result;
}

// The arguments add up to 1 + 2 + 3.5 = 6.5. The call without arguments then shows that the
// recorded count is replaced, not carried over.
TEST_F(poly_callbacks, ScriptCallsNativeFunctionWithArgumentsAndData) {
  define("sum", sum);
  EXPECT_EQ(text("sum(1, 2, 3.5)"), "6.5");
  EXPECT_EQ(scene_.count, 3u);
  EXPECT_EQ(scene_.data, &scene_);
  EXPECT_EQ(text("sum()"), "0");
  EXPECT_EQ(scene_.count, 0u);
  EXPECT_EQ(scene_.data, &scene_);

  // poly_value_execute calls it too; it is no constructor.
  poly_value function = value_of("sum");
  bool executable = false;
  ASSERT_EQ(poly_value_can_execute(thread_, function, &executable), poly_ok);
  EXPECT_TRUE(executable);
  poly_value arguments[] = {value_of("40"), value_of("2")};
  poly_value result = nullptr;
  ASSERT_EQ(poly_value_execute(thread_, function, arguments, 2, &result), poly_ok);
  EXPECT_EQ(display_of(result), "42");
  // The script reads the constructor's name, so the test depends on the kind of error and not on
  // its message.
  EXPECT_EQ(text("try { new sum(); 'constructed' } catch (e) { e.constructor.name }"), "TypeError");
}

// The caller's array and count against three arguments: what is copied and counted.
struct Capping {
  // The real length of the array, which may differ from the count that the callback declares.
  size_t capacity;
  size_t count;
  size_t expected_count;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case prints its numbers
// instead of raw bytes.
void PrintTo(const Capping& capping, std::ostream* out) {
  *out << "capacity " << capping.capacity << ", count " << capping.count;
}

class poly_callbacks_capping : public poly_callbacks,
                               public ::testing::WithParamInterface<Capping> {};

// Makes its checks from inside the callback, where the callback information is valid, and gets the
// expected numbers through the scene.
poly_value read_capped(poly_thread thread, poly_callback_info info) {
  Scene& scene = scene_of(thread, info);
  const Capping capping = *static_cast<const Capping*>(scene.data);
  // Each slot starts with the marker -7, so a slot that was written can be told from one that was
  // left alone.
  std::vector<poly_value> entries(capping.capacity, reinterpret_cast<poly_value>(intptr_t{-7}));
  size_t count = capping.count;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, entries.data(), &data), poly_ok);
  // On the way in count is the room offered; on the way out it is the number of arguments
  // delivered.
  EXPECT_EQ(count, capping.expected_count);
  EXPECT_EQ(data, &scene);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < capping.expected_count) {
      EXPECT_NE(entries[i], reinterpret_cast<poly_value>(intptr_t{-7})) << i;
    } else {
      EXPECT_EQ(entries[i], reinterpret_cast<poly_value>(intptr_t{-7})) << i;
    }
  }
  return nullptr;
}

TEST_P(poly_callbacks_capping, CopiesAtMostTheCallersCount) {
  // A local is enough although the scene keeps its address, because the callback runs to its end
  // within the text() call below.
  Capping capping = GetParam();
  scene_.data = &capping;
  define("f", read_capped);
  // The callback returns a null handle, which the script receives as null.
  EXPECT_EQ(text("f(1, 'two', {})"), "null");
}

// Against three arguments: room for 2 gives 2, room for 5 gives 3 and leaves two markers, and a
// count of 0 copies nothing although the array has three slots.
INSTANTIATE_TEST_SUITE_P(poly_callbacks, poly_callbacks_capping,
                         ::testing::Values(Capping{2, 2, 2}, Capping{5, 5, 3}, Capping{3, 0, 0}));

// The data pointer starts out non-null, so finding it null afterwards proves that the call stored
// the null the function was created with.
poly_value null_data(poly_thread thread, poly_callback_info info) {
  size_t count = 0;
  void* data = &count;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, nullptr, &data), poly_ok);
  EXPECT_EQ(data, nullptr);
  return nullptr;
}

TEST_F(poly_callbacks, CallbackInfoChecksItsArguments) {
  define("f", null_data, nullptr);
  EXPECT_EQ(text("f()"), "null");

  size_t count = 0;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread_, nullptr, &count, nullptr, &data), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "callback_info must be not be null");
  // A value handle is no callback info.
  EXPECT_EQ(poly_get_callback_info(thread_, value_of("1"), &count, nullptr, &data),
            poly_generic_failure);
  poly_value function = nullptr;
  EXPECT_EQ(poly_create_function(thread_, context_, nullptr, nullptr, &function),
            poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "callback must be not be null");
  // A value handle in place of the context is refused as well, and the output handle keeps its
  // null after both failures.
  EXPECT_EQ(poly_create_function(thread_, value_of("1"), sum, nullptr, &function),
            poly_generic_failure);
  EXPECT_EQ(function, nullptr);
}

// The ways a callback throws, each caught by the script.
poly_value throw_message(poly_thread thread, poly_callback_info info) {
  Scene& scene = scene_of(thread, info);
  EXPECT_EQ(poly_throw_exception(thread, "first"), poly_ok);
  // Later successful calls keep the exception; a second throw replaces it.
  poly_value ignored = nullptr;
  EXPECT_EQ(poly_create_int32(thread, scene.context, 1, &ignored), poly_ok);
  EXPECT_EQ(poly_throw_exception(thread, "boom"), poly_ok);
  return ignored;  // the script sees the exception, not this value
}

// The returned null is not what the script gets: the exception pending at the return takes
// precedence.
poly_value throw_custom(poly_thread thread, poly_callback_info) {
  EXPECT_EQ(poly_throw_custom_exception(thread, "InvalidMemberException", "no such member"),
            poly_ok);
  return nullptr;
}

// Throws its argument, or a new error it made itself when called without one.
poly_value throw_object(poly_thread thread, poly_callback_info info) {
  Scene& scene = scene_of(thread, info);
  // Room for one argument; after the call it is 0 if the script passed none, which selects the
  // branch that makes an error.
  size_t count = 1;
  poly_value argument = nullptr;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, &argument, &data), poly_ok);
  if (count == 0) {
    EXPECT_EQ(poly_context_eval(thread, scene.context, "js", "made.js", "new RangeError('made')",
                                &argument),
              poly_ok);
  }
  EXPECT_EQ(poly_throw_exception_object(thread, argument), poly_ok);
  return nullptr;
}

// Covers a message, a named exception type and an exception object. The strict comparison shows
// that a thrown object reaches the catch as the very same object, not as a copy.
TEST_F(poly_callbacks, ThrownExceptionsReachTheScriptsCatch) {
  define("throwMessage", throw_message);
  define("throwCustom", throw_custom);
  define("throwObject", throw_object);
  EXPECT_EQ(text("try { throwMessage(); 'returned' } catch (e) { e.message }"), "boom");
  EXPECT_EQ(text("try { throwCustom() } catch (e) { e.message }"), "no such member");
  EXPECT_EQ(text("const err = new TypeError('mine');"
                 "try { throwObject(err) } catch (e) { e === err }"),
            "true");
  EXPECT_EQ(text("try { throwObject() } catch (e) { e instanceof RangeError && e.message }"),
            "made");
  // Only exception objects are thrown as themselves.
  EXPECT_EQ(text("try { throwObject(5) } catch (e) { e.message }"),
            "Only exception objects can be thrown as exceptions.");
}

// When called without an argument, the handle stays null and the script gets null.
poly_value identity(poly_thread thread, poly_callback_info info) {
  size_t count = 1;
  poly_value argument = nullptr;
  void* data = nullptr;
  EXPECT_EQ(poly_get_callback_info(thread, info, &count, &argument, &data), poly_ok);
  return argument;
}

TEST_F(poly_callbacks, ObjectIdentityIsKeptAcrossTheCall) {
  define("same", identity);
  EXPECT_EQ(text("const o = {a: 1}; same(o) === o && same(same) === same"), "true");
  EXPECT_EQ(text("same()"), "null");
}

// Leaves scopes open and returns a handle made in the innermost one.
poly_value leave_scopes_open(poly_thread thread, poly_callback_info info) {
  Scene& scene = scene_of(thread, info);
  poly_value made = nullptr;
  // Every round opens a scope and overwrites made, so the returned handle belongs to the third
  // scope, still open at the return.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(poly_open_handle_scope(thread), poly_ok);
    EXPECT_EQ(poly_create_string_utf8(thread, scene.context, "kept", SIZE_MAX, &made), poly_ok);
  }
  return made;
}

// Closes the frame that its call opened.
poly_value close_own_frame(poly_thread thread, poly_callback_info) {
  // Succeeds because the call's own frame is on top of the stack at this point.
  EXPECT_EQ(poly_close_handle_scope(thread), poly_ok);
  return nullptr;
}

TEST_F(poly_callbacks, HandleFrameCountIsRestoredAfterEachCall) {
  define("leaveOpen", leave_scopes_open);
  define("closeOwnFrame", close_own_frame);
  // Two calls in one expression show that the first one's leftover scopes do not disturb the
  // second, and that each result is read before its frames are dropped.
  EXPECT_EQ(text("leaveOpen() + leaveOpen()"), "keptkept");
  // A callback that closes its call's frame hurts nobody after it.
  EXPECT_EQ(text("closeOwnFrame(); 'ok'"), "ok");

  // Only the test's own scope is open: one close succeeds, the next has nothing to pop.
  ASSERT_EQ(poly_close_handle_scope(thread_), poly_ok);
  EXPECT_EQ(poly_close_handle_scope(thread_), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "Invalid frame pop request. Requested frame to pop: 0, Frame count: 0");
  // Puts back the scope closed above, so that the test ends with the frame count it started with.
  ASSERT_EQ(poly_open_handle_scope(thread_), poly_ok);
}

TEST_F(poly_callbacks, ThrowOutsideACallbackIsRaisedByTheNextCallback) {
  define("sum", sum);
  // No callback is running, so the exception simply stays pending on the thread.
  EXPECT_EQ(poly_throw_exception(thread_, "left over"), poly_ok);
  EXPECT_EQ(text("try { sum(1); 'returned' } catch (e) { e.message }"), "left over");
  // Raising the exception also consumed it: the same function now returns its sum.
  EXPECT_EQ(text("sum(1)"), "1");
}

TEST_F(poly_callbacks, ReturningAHandleThatNamesNothingFailsTheCall) {
  define("stale", [](poly_thread, poly_callback_info) -> poly_value {
    // A number far beyond the handles this test creates. The bad result surfaces as an exception
    // that the script can catch.
    return reinterpret_cast<poly_value>(intptr_t{40000});
  });
  EXPECT_EQ(text("try { stale() } catch (e) { e.message }"),
            "Cannot get object from beyond the live object range.");
}

}  // namespace
}  // namespace scriptrunner::testing
