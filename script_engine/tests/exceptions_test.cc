// Script exceptions read from native code, values as exceptions, and the text shapes that the
// engine binding parses (its error regular expressions are used here as they are).
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "script_engine/tests/engine_test_support.h"
#include "scriptrunner/poly_api.h"

namespace scriptrunner::testing {
namespace {

// Runs failing scripts through the C interface and checks what native code can read from the
// resulting exceptions. `failing` evaluates a script, fetches its exception and records the
// handle; `text` and `flag` wrap the status-returning readers so that tests compare plain strings
// and booleans. `TearDown` inspects the recorded handles once more, so they have to stay readable
// until the test ends. Native callbacks supply what a script can't cause alone: a host throw, and
// a signal that lets a second thread interrupt a running loop. The regular expressions are applied
// with `regex_match`, so they must cover the whole text.
const std::regex& error_shape() {
  static const std::regex shape(R"((\w*Error):\s(.*))",
                                std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
  return shape;
}
// Splits the text after the error type into name, line, column and message. The column may be a
// range such as "7-9"; its second half is the optional group 4, so the message is group 5 with or
// without it.
const std::regex& syntax_location_shape() {
  static const std::regex shape(R"((.*):(\d+):(\d+)(-\d+)?\s(.*))",
                                std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
  return shape;
}
// Group 1 is the function name, lazy so that it stops at the first parenthesis, and empty for code
// outside a function. Group 2 keeps name and line only: "<js> inner(t.js:1:20-25)" gives "inner"
// and "t.js:1", and the column part is dropped.
const std::regex& frame_shape() {
  static const std::regex shape(R"(<[a-z]+> (.*?)\((.+:\d+):.*\).*)",
                                std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
  return shape;
}

// A newline ends a line, so one at the very end adds no empty entry: "a\n" gives {"a"} and
// "a\n\nb" gives {"a", "", "b"}. The frame count below depends on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return lines;
}

using TextReader = poly_status (*)(poly_thread, poly_exception_handle, char*, size_t, size_t*);

// `checked_` holds the handles whose guest and host flags are compared at the end. A test that
// fetches an exception without `failing` has to add the handle itself.
class poly_exceptions : public ContextTest {
 protected:
  // The exception of a script that fails.
  poly_exception_handle failing(const char* name, const char* code) {
    // Expectations, not assertions: the ASSERT macros return without a value, which a function
    // that returns a handle can't do.
    EXPECT_EQ(poly_context_eval(thread_, context_, "js", name, code, nullptr),
              poly_pending_exception)
        << code;
    poly_exception_handle exception = nullptr;
    EXPECT_EQ(poly_get_last_exception(thread_, &exception), poly_ok);
    EXPECT_NE(exception, nullptr);
    checked_.push_back(exception);
    return exception;
  }

  // Reads in two calls. The first, with a null buffer of size 0, only gives the length without the
  // terminator; the second gets one byte more so that the terminator fits, and `resize` cuts it
  // off again. For "boom" the length is 4, the buffer 5 bytes and the result 4 characters.
  std::string text(TextReader read, poly_exception_handle exception) {
    size_t length = 0;
    EXPECT_EQ(read(thread_, exception, nullptr, 0, &length), poly_ok);
    std::string text(length + 1, '\0');
    EXPECT_EQ(read(thread_, exception, text.data(), text.size(), &length), poly_ok);
    text.resize(length);
    return text;
  }

  // A failed read is recorded as a test failure and leaves the result false.
  bool flag(poly_status (*read)(poly_thread, poly_exception_handle, bool*),
            poly_exception_handle exception) {
    bool value = false;
    EXPECT_EQ(read(thread_, exception, &value), poly_ok);
    return value;
  }

  void TearDown() override {
    // Guest and host are opposite for every exception the test met.
    for (poly_exception_handle exception : checked_) {
      EXPECT_NE(flag(poly_exception_is_guest_exception, exception),
                flag(poly_exception_is_host_exception, exception));
    }
    // Comes last because the loop above still reads the handles through `thread_`.
    ContextTest::TearDown();
  }

  std::vector<poly_exception_handle> checked_;
};

// The parser accepts "let x" and stops at `y`, the character at index 6 of the second line, which
// is why the caret line starts with six blanks.
TEST_F(poly_exceptions, SyntaxErrorNamesSourceLineAndColumn) {
  poly_exception_handle exception = failing("m.js", "let a = 1;\nlet x y");
  EXPECT_TRUE(flag(poly_exception_is_syntax_error, exception));
  const std::vector<std::string> lines = lines_of(text(poly_exception_get_message, exception));
  // An assertion, since the three lines are indexed below.
  ASSERT_EQ(lines.size(), 3u);

  std::smatch error;
  ASSERT_TRUE(std::regex_match(lines[0], error, error_shape())) << lines[0];
  EXPECT_EQ(error[1], "SyntaxError");
  // Copied into a named string because `location` keeps iterators into the text it matched, which
  // must outlive the checks on its groups.
  const std::string rest = error[2];
  std::smatch location;
  ASSERT_TRUE(std::regex_match(rest, location, syntax_location_shape())) << rest;
  EXPECT_EQ(location[1], "m.js");
  EXPECT_EQ(location[2], "2");
  EXPECT_EQ(location[5], "Unexpected identifier");
  // The source line, then a caret under the failing column.
  EXPECT_EQ(lines[1], "let x y");
  EXPECT_EQ(lines[2], "      ^");
}

// The functions and the outer call stand on separate lines, so a frame's line number alone tells
// which call it belongs to.
TEST_F(poly_exceptions, ScriptErrorGivesTypeMessageAndFrames) {
  poly_exception_handle exception = failing("t.js",
                                            "function inner() { null.f(); }\n"
                                            "function outer() { inner(); }\n"
                                            "outer();");
  EXPECT_FALSE(flag(poly_exception_is_syntax_error, exception));
  EXPECT_FALSE(flag(poly_exception_is_host_exception, exception));
  EXPECT_FALSE(flag(poly_exception_is_internal_error, exception));
  EXPECT_FALSE(flag(poly_exception_is_resource_exhausted, exception));
  std::smatch error;
  const std::string message = text(poly_exception_get_message, exception);
  ASSERT_TRUE(std::regex_match(message, error, error_shape())) << message;
  EXPECT_EQ(error[1], "TypeError");
  EXPECT_EQ(error[2], "Cannot read properties of null (reading 'f')");

  const std::string trace = text(poly_exception_get_guest_stack_trace, exception);
  // No native callback takes part in this failure, and the full trace has the same text as the
  // guest trace.
  EXPECT_EQ(text(poly_exception_get_stack_trace, exception), trace);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  const std::vector<std::string> frames = lines_of(trace);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"inner", "t.js:1"}, {"outer", "t.js:2"}, {"", "t.js:3"}};
  // Must stop the test on a mismatch, because the loop uses one index for both vectors.
  ASSERT_EQ(frames.size(), expected.size()) << trace;
  for (size_t i = 0; i < frames.size(); ++i) {
    std::smatch frame;
    ASSERT_TRUE(std::regex_match(frames[i], frame, frame_shape())) << frames[i];
    EXPECT_EQ(frame[1], expected[i].first);
    EXPECT_EQ(frame[2], expected[i].second);
  }

  // The guest object is the error itself, a new handle each time.
  EXPECT_TRUE(flag(poly_exception_has_object, exception));
  poly_value first = nullptr;
  poly_value second = nullptr;
  ASSERT_EQ(poly_exception_get_object(thread_, exception, &first), poly_ok);
  ASSERT_EQ(poly_exception_get_object(thread_, exception, &second), poly_ok);
  EXPECT_NE(first, second);
  EXPECT_EQ(display_of(first), message);
}

// "Error: six!" has 7 + 4 = 11 characters, so the smallest buffer that works is 12 bytes. The
// cases are a length query, an exact fit, one byte too few, and a null buffer with a size.
TEST_F(poly_exceptions, MessageFollowsTheTextOutProtocol) {
  poly_exception_handle exception = failing("e.js", "throw new Error('six!')");
  size_t length = 0;
  ASSERT_EQ(poly_exception_get_message(thread_, exception, nullptr, 0, &length), poly_ok);
  EXPECT_EQ(length, 11u);
  // Filled with 'x' rather than zeros, so that the comparison proves the terminator was written.
  std::string exact(length + 1, 'x');
  ASSERT_EQ(poly_exception_get_message(thread_, exception, exact.data(), exact.size(), &length),
            poly_ok);
  EXPECT_EQ(exact, std::string("Error: six!") + '\0');
  // Eleven bytes hold the characters but not the terminator. The call must fail and leave the
  // buffer as it was, with no shortened text in it.
  std::string short_by_one(length, 'x');
  EXPECT_EQ(poly_exception_get_message(thread_, exception, short_by_one.data(), short_by_one.size(),
                                       &length),
            poly_generic_failure);
  EXPECT_EQ(short_by_one, std::string(length, 'x'));
  // Only size 0 makes a null buffer a length query; with size 5 it is an error.
  EXPECT_EQ(poly_exception_get_message(thread_, exception, nullptr, 5, &length),
            poly_generic_failure);
}

// Throwing returns `poly_ok` to native code, so control comes back here and the callback has to
// return by itself. The script then meets the exception at its call of boom().
poly_value throw_boom(poly_thread thread, poly_callback_info) {
  EXPECT_EQ(poly_throw_exception(thread, "boom"), poly_ok);
  return nullptr;
}

TEST_F(poly_exceptions, UncaughtNativeThrowIsAHostException) {
  poly_value function = nullptr;
  ASSERT_EQ(poly_create_function(thread_, context_, throw_boom, nullptr, &function), poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  // Putting the function into the global bindings lets scripts call it by name.
  ASSERT_EQ(poly_value_put_member(thread_, global, "boom", function), poly_ok);

  poly_exception_handle exception = failing("h.js", "function f() { boom(); }\nf();");
  EXPECT_TRUE(flag(poly_exception_is_host_exception, exception));
  EXPECT_EQ(text(poly_exception_get_message, exception), "boom");
  EXPECT_FALSE(flag(poly_exception_has_object, exception));
  poly_value object = nullptr;
  // A host exception carries no guest object. The request fails with a text of its own, and the
  // out parameter is still null afterwards.
  EXPECT_EQ(poly_exception_get_object(thread_, exception, &object), poly_generic_failure);
  EXPECT_EQ(last_error(thread_),
            "Attempted to get the guest object of an exception that did not have one.");
  EXPECT_EQ(object, nullptr);
  // The script frames it passed are still there.
  EXPECT_NE(text(poly_exception_get_stack_trace, exception).find("<js> f(h.js:1:"),
            std::string::npos);

  // Caught by the script, the error is a value whose host message native code can read.
  poly_value caught = value_of("(() => { try { boom(); } catch (e) { return e; } })()");
  size_t length = 0;
  ASSERT_EQ(poly_value_get_exception_message(thread_, caught, nullptr, 0, &length), poly_ok);
  // The host message is the bare "boom", 4 characters, with no error type in front.
  EXPECT_EQ(length, 4u);
  // An error that the script made itself has no host message, so the same reader fails on it.
  EXPECT_EQ(poly_value_get_exception_message(thread_, value_of("new Error('guest')"), nullptr, 0,
                                             &length),
            poly_generic_failure);
}

// The function's data pointer is the latch, which therefore has to live as long as a script may
// call the function.
poly_value open_latch(poly_thread thread, poly_callback_info info) {
  static_cast<Latch*>(callback_call(thread, info).data)->open();
  return nullptr;
}

// The latch orders the two threads: the interrupter waits until the script has called started(),
// so the interrupt can't arrive before the script runs. The loop that follows has no end of its
// own; the interrupt is what makes `failing` return.
TEST_F(poly_exceptions, InterruptFromAnotherThreadSetsTheInterruptedFlag) {
  Latch started;
  poly_value function = nullptr;
  ASSERT_EQ(poly_create_function(thread_, context_, open_latch, &started, &function), poly_ok);
  poly_value global = nullptr;
  ASSERT_EQ(poly_context_get_bindings(thread_, context_, "js", &global), poly_ok);
  ASSERT_EQ(poly_value_put_member(thread_, global, "started", function), poly_ok);
  // The other thread reaches the context through this reference, not through `context_`, which is
  // this thread's own handle.
  poly_reference shared = nullptr;
  ASSERT_EQ(poly_create_reference(thread_, context_, &shared), poly_ok);
  std::thread interrupter([&] {
    poly_thread other = nullptr;
    // A thread needs its own attachment before it may call the interface, and gives it back with
    // the detach below.
    EXPECT_EQ(poly_attach_thread(isolate_, &other), 0);
    started.wait();
    EXPECT_EQ(poly_context_interrupt(other, shared), poly_ok);
    EXPECT_EQ(poly_detach_thread(other), 0);
  });
  poly_exception_handle exception = failing("loop.js", "started(); for (;;) {}");
  // Joined before the locals go out of scope, since the thread uses `started` and `shared` by
  // reference.
  interrupter.join();
  EXPECT_TRUE(flag(poly_exception_is_interrupted, exception));
  // An interrupt is told apart from a cancellation and from an exhausted resource, and it has no
  // error object for the script.
  EXPECT_FALSE(flag(poly_exception_is_cancelled, exception));
  EXPECT_FALSE(flag(poly_exception_is_resource_exhausted, exception));
  EXPECT_FALSE(flag(poly_exception_has_object, exception));
}

TEST_F(poly_exceptions, ValuesAsExceptions) {
  poly_value error = value_of("new RangeError('out of range')");
  poly_value number = value_of("7");
  // Starts as the opposite of the expected answer, so the check shows that the call wrote it.
  bool result = true;
  ASSERT_EQ(poly_value_is_exception(thread_, number, &result), poly_ok);
  EXPECT_FALSE(result);
  ASSERT_EQ(poly_value_is_exception(thread_, error, &result), poly_ok);
  EXPECT_TRUE(result);

  // Neither function clears a failure recorded before.
  EXPECT_EQ(poly_value_as_int32(thread_, error, nullptr), poly_generic_failure);
  ASSERT_EQ(poly_value_is_exception(thread_, error, &result), poly_ok);
  // The text belongs to the conversion that got a null result pointer; the successful query in
  // between has not replaced it.
  EXPECT_EQ(last_error(thread_), "result must be not be null");

  // A number can't be thrown, which is a plain failure. For an error object
  // `poly_pending_exception` is the sign of success, as the exception is then waiting to be
  // fetched.
  EXPECT_EQ(poly_value_throw_exception(thread_, number), poly_generic_failure);
  EXPECT_EQ(poly_value_throw_exception(thread_, error), poly_pending_exception);
  poly_exception_handle exception = nullptr;
  ASSERT_EQ(poly_get_last_exception(thread_, &exception), poly_ok);
  ASSERT_NE(exception, nullptr);
  // Added by hand because this exception did not come from `failing`.
  checked_.push_back(exception);
  EXPECT_EQ(text(poly_exception_get_message, exception), "RangeError: out of range");
  EXPECT_TRUE(flag(poly_exception_has_object, exception));
}

// An error object held as a value is not an exception handle, although `poly_value_is_exception`
// accepts one. The readers refuse it, and they refuse null with a message about the parameter.
TEST_F(poly_exceptions, OnlyExceptionHandlesAreInspected) {
  poly_value value = value_of("new Error('x')");
  bool result = false;
  EXPECT_EQ(poly_exception_is_syntax_error(thread_, value, &result), poly_generic_failure);
  size_t length = 0;
  EXPECT_EQ(poly_exception_get_message(thread_, value, nullptr, 0, &length), poly_generic_failure);
  EXPECT_EQ(poly_exception_is_host_exception(thread_, nullptr, &result), poly_generic_failure);
  EXPECT_EQ(last_error(thread_), "exception must be not be null");
}

}  // namespace
}  // namespace scriptrunner::testing
