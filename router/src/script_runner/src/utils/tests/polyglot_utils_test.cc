// Callback argument checks raised from a native function, readers and value makers.

#include "utils/polyglot_utils.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/polyglot_error.h"
#include "utils/tests/engine_fixture.h"

namespace shcore::polyglot {
namespace {

// What the checking function expects, and what it saw.
struct Expectation {
  // Zero selects the check that takes no arguments, a larger count the one that collects them.
  std::size_t count = 0;
  bool passed = false;
  std::vector<std::string> texts{};  // the arguments, read as text during the call
  // Receives the function's data pointer as the check reports it; as the function is created with
  // the expectation as its data, it should end up pointing at this very object.
  void* data = nullptr;
};

// A native function that checks its arguments against the expectation in its data.
poly_value checking_function(poly_thread thread, poly_callback_info info) {
  void* data = nullptr;
  // Fetches just the data pointer, because the expectation has to be known before the matching
  // check can be chosen.
  parse_callback_args(thread, info, nullptr, &data);
  auto* expectation = static_cast<Expectation*>(data);
  std::vector<poly_value> args;
  // Both checks are expected to hand out the data pointer even when the count is wrong, and to
  // raise the script error themselves.
  expectation->passed =
      expectation->count == 0
          ? get_data(thread, info, "x", &expectation->data)
          : get_args_and_data(thread, info, "x", &expectation->data, expectation->count, &args);
  // The argument handles die with the call.
  for (poly_value arg : expectation->passed ? args : std::vector<poly_value>{}) {
    // to_string throws for anything but a string, so cases that pass the count check use quoted
    // arguments, '1' and not 1.
    expectation->texts.push_back(to_string(thread, arg));
  }
  return nullptr;
}

class binding_errors_utils : public test::Engine_fixture {
 protected:
  // The message of the script error that calling f with `args` raises ("" when none).
  std::string call_message(Expectation* expectation, const std::string& args) {
    // The created function keeps a raw pointer to the expectation, so that object must outlive the
    // call. Each use replaces the global f, which lets a table run many expectations in one
    // context.
    poly_value function = nullptr;
    EXPECT_EQ(poly_create_function(thread_, context_, checking_function, expectation, &function),
              poly_ok);
    set_global("f", function);
    // The call is wrapped in a try block inside the script, so the raised error comes back as an
    // ordinary string. With args "1, 2" the script runs f(1, 2); with empty args it runs f().
    return to_string(thread_, value_of("(() => { try { f(" + args +
                                       "); return ''; }"
                                       " catch (e) { return e.message; } })()"));
  }
};

struct Count_case {
  std::size_t expected;
  const char* args;
  const char* message;
};

TEST_F(binding_errors_utils, ArgumentCountsRaisedIntoTheScript) {
  // An empty message marks a call that must pass. The wording depends on the expected count, not
  // the received one: expecting 2 gives "x(...) takes 2 arguments" for one argument and for none.
  const std::vector<Count_case> cases = {
      {0, "", ""},
      {0, "1", "x() takes no arguments"},
      {1, "'1'", ""},
      {1, "1, 2", "x(...) takes 1 argument"},
      {2, "1", "x(...) takes 2 arguments"},
      {2, "", "x(...) takes 2 arguments"},
      {3, "'1', '2', '3'", ""},
  };
  for (const Count_case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " for " + std::to_string(c.expected));
    Expectation expectation{.count = c.expected};
    EXPECT_EQ(call_message(&expectation, c.args), c.message);
    EXPECT_EQ(expectation.passed, std::string(c.message).empty());
    // Holds for rejected calls as well: the data pointer is delivered whether or not the count
    // fits.
    EXPECT_EQ(expectation.data, &expectation);
    if (expectation.passed) {
      EXPECT_EQ(expectation.texts.size(), c.expected);
    }
  }
}

TEST_F(binding_errors_utils, ArgumentsArriveInOrder) {
  Expectation expectation{.count = 2};
  EXPECT_EQ(call_message(&expectation, "'a', 'b'"), "");
  EXPECT_EQ(expectation.texts, (std::vector<std::string>{"a", "b"}));
}

TEST_F(binding_errors_utils, Readers) {
  // The doubled backslash lets the script engine, not the C++ compiler, decode the escape; U+00E9
  // then comes back as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(to_string(thread_, value_of("'h\\u00e9'")), "h\xc3\xa9");
  EXPECT_EQ(to_string(thread_, value_of("''")), "");
  EXPECT_EQ(to_int(thread_, value_of("-5")), -5);
  EXPECT_EQ(to_double(thread_, value_of("0.25")), 0.25);
  EXPECT_TRUE(to_boolean(thread_, value_of("true")));
  // Readers do not convert between types: the number 5 is no string, and the string '5' is no
  // integer.
  EXPECT_THROW((void)to_string(thread_, value_of("5")), Polyglot_error);
  EXPECT_THROW((void)to_int(thread_, value_of("'5'")), Polyglot_error);

  const poly_value object = value_of("({b: 1, a: 'two', f() {}})");
  // Keys come in the order the object defines them, b before a, and a method counts as a member
  // like any other.
  EXPECT_EQ(get_member_keys(thread_, context_, object), (std::vector<std::string>{"b", "a", "f"}));
  EXPECT_TRUE(get_member_keys(thread_, context_, value_of("({})")).empty());
  EXPECT_EQ(to_string(thread_, get_member(thread_, object, std::string("a"))), "two");
  poly_value member = nullptr;
  // This overload reports whether the member exists and delivers it through the pointer, while the
  // std::string one returns the value directly.
  EXPECT_TRUE(get_member(thread_, object, "b", &member));
  EXPECT_EQ(to_int(thread_, member), 1);
  EXPECT_FALSE(get_member(thread_, object, "missing", &member));
  EXPECT_TRUE(is_executable(thread_, get_member(thread_, object, std::string("f"))));
  EXPECT_FALSE(is_executable(thread_, member));
}

struct Object_case {
  const char* code;
  bool is_object;
  const char* class_name;
};

TEST_F(binding_errors_utils, ObjectsAndTheirClassNames) {
  // The class name is taken from a constructor that really is a function with a text name;
  // otherwise it falls back to "Object". An object without a prototype, from Object.create(null),
  // does not count as an object here and leaves the name empty.
  const std::vector<Object_case> cases = {
      {"({})", true, "Object"},
      {"[1, 2]", true, "Array"},
      {"(() => 1)", true, "Function"},
      {"Promise.resolve(1)", true, "Promise"},
      {"new TypeError('x')", true, "TypeError"},
      {"new (class Point {})()", true, "Point"},
      {"Object.create(null)", false, ""},
      // A field named "constructor" is no class.
      {"({constructor: 'x'})", true, "Object"},
      {"({constructor: {name: 'Fake'}})", true, "Object"},
      {"new (class Odd { static name = 5; })()", true, "Object"},
  };
  for (const Object_case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string class_name;
    EXPECT_EQ(is_object(thread_, value_of(c.code), &class_name), c.is_object);
    EXPECT_EQ(class_name, c.class_name);
    // The name pointer is optional, and leaving it out must not change the answer.
    EXPECT_EQ(is_object(thread_, value_of(c.code)), c.is_object);
  }
}

TEST_F(binding_errors_utils, Makers) {
  // The explicit length 3 keeps the embedded NUL; building the string from the literal alone would
  // stop after "a".
  EXPECT_EQ(to_string(thread_, poly_string(thread_, context_, std::string("a\0b", 3))),
            std::string("a\0b", 3));
  EXPECT_EQ(to_string(thread_, poly_string(thread_, context_, "")), "");
  EXPECT_TRUE(to_boolean(thread_, poly_bool(thread_, context_, true)));
  // This is -(2^53 - 1), the lowest integer that JavaScript numbers treat as safe, so it must
  // survive the round trip exactly.
  EXPECT_EQ(to_int(thread_, poly_int(thread_, context_, INT64_C(-9007199254740991))),
            INT64_C(-9007199254740991));
  // 4294967295 is 2^32 - 1, the largest value that is accepted; one more must throw instead of
  // wrapping round to 0.
  EXPECT_EQ(to_int(thread_, poly_uint(thread_, context_, 4294967295u)), 4294967295);
  try {
    (void)poly_uint(thread_, context_, 4294967296u);
    FAIL() << "a 33-bit value was made";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Only 32 bit unsigned integers are supported");
  }
  EXPECT_EQ(to_double(thread_, poly_double(thread_, context_, -1.5)), -1.5);

  bool is_null = false;
  ASSERT_EQ(poly_value_is_null(thread_, poly_null(thread_, context_), &is_null), poly_ok);
  EXPECT_TRUE(is_null);

  const poly_value array = poly_array(
      thread_, context_, {poly_int(thread_, context_, 1), poly_string(thread_, context_, "b")});
  // Publishing the array as a global lets the script itself describe it, which checks element
  // order and types without using the readers.
  set_global("made", array);
  EXPECT_EQ(to_string(thread_, value_of("JSON.stringify(made)")), "[1,\"b\"]");
  set_global("empty", poly_array(thread_, context_, {}));
  EXPECT_EQ(to_int(thread_, value_of("empty.length")), 0);
}

poly_value nothing(poly_thread, poly_callback_info) { return nullptr; }

TEST_F(binding_errors_utils, PlainValuesAndFunctionsAreNoNativeType) {
  // Pointing the variable at itself gives a recognisable non-null value, so the last check can
  // tell that none of the failed lookups wrote to it.
  void* data = &data;
  EXPECT_FALSE(is_native_type(thread_, value_of("({})"), Collectable_type::Map, &data));
  EXPECT_FALSE(is_native_type(thread_, value_of("5"), Collectable_type::Object, nullptr));
  poly_value function = nullptr;
  // The function carries a data pointer too, yet being native with data is not enough to count as
  // a Method.
  ASSERT_EQ(poly_create_function(thread_, context_, nothing, this, &function), poly_ok);
  EXPECT_FALSE(is_native_type(thread_, function, Collectable_type::Method, &data));
  EXPECT_EQ(data, &data);
}

}  // namespace
}  // namespace shcore::polyglot
