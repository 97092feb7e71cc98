/*
 * Pins how Value and its map type behave: the kind each constructor yields, the conversions
 * between kinds, equality across kinds, and what copies share. Conversions are checked at two
 * levels, first by kind and then by content, because a string is readable as a number by kind and
 * may still fail on its text. Type errors are mostly compared by their full message through one
 * helper, so their wording is part of the contract. The locale test changes state of the whole
 * process and restores it before it ends.
 */
#include "script_runner_value.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/tests/test_objects.h"

namespace shcore {
namespace {

using test::array_of;
using test::map_of;

using Kinds = std::vector<Value_type>;

// 2^53, the bound up to which every integer has an exact double. The next one, 9007199254740993,
// has none, and the conversions between integers and floats are refused beyond this point.
constexpr double k_two_53 = 9007199254740992.0;
constexpr double k_inf = std::numeric_limits<double>::infinity();
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();

// Creates a new object on each call, so a test that needs the same object twice has to keep the
// value.
Value native_object() { return Value(std::make_shared<test::Plain_bridge>()); }

// Expects `action` to throw Type_error with exactly `message`.
void expect_type_error(const std::function<void()>& action, const std::string& message) {
  // Catches Type_error alone; another exception type leaves the helper and fails the test that
  // called it.
  try {
    action();
    // Reached when the action did not throw, which has to count as a failure of its own.
    ADD_FAILURE() << "expected Type_error: " << message;
  } catch (const Type_error& e) {
    EXPECT_EQ(e.what(), message);
  }
}

TEST(shcore_value, ConstructorsGiveTheirKinds) {
  struct Case {
    const char* what;
    Value value;
    Value_type kind;
  };
  // Whatever would hold an empty pointer becomes Null: a null char pointer, also one given with a
  // length, and empty object, array or map references. An empty literal stays a String. The bool
  // after a text selects Binary. The cast on the null char pointer is needed to reach that
  // constructor and not the one for nullptr.
  const Case cases[] = {
      {"default", Value(), Value_type::Undefined},
      {"nullptr", Value(nullptr), Value_type::Null},
      {"bool", Value(false), Value_type::Bool},
      {"literal", Value("x"), Value_type::String},
      {"empty literal", Value(""), Value_type::String},
      {"null char pointer", Value(static_cast<const char*>(nullptr)), Value_type::Null},
      {"string", Value(std::string("x")), Value_type::String},
      {"binary string", Value(std::string("x"), true), Value_type::Binary},
      {"string view", Value(std::string_view("x")), Value_type::String},
      {"pointer and length", Value("a\0b", std::size_t{3}, true), Value_type::Binary},
      {"null pointer and length", Value(nullptr, std::size_t{3}, true), Value_type::Null},
      {"wide", Value(L"\u00E9"), Value_type::String},
      {"int", Value(-1), Value_type::Integer},
      {"int64", Value(std::int64_t{-1}), Value_type::Integer},
      {"long long", Value(-1LL), Value_type::Integer},
      {"unsigned", Value(1U), Value_type::UInteger},
      {"uint64", Value(std::uint64_t{1}), Value_type::UInteger},
      {"unsigned long long", Value(1ULL), Value_type::UInteger},
      {"double", Value(1.5), Value_type::Float},
      {"float", Value(1.5F), Value_type::Float},
      {"script object", test::script_object(), Value_type::ScriptObject},
      {"native object", native_object(), Value_type::NativeObject},
      {"array", array_of({}), Value_type::Array},
      {"map", Value(make_dict()), Value_type::Map},
      {"empty script object", Value(Value::Object_ref()), Value_type::Null},
      {"empty native object", Value(Value::Object_bridge_ref()), Value_type::Null},
      {"empty array", Value(Value::Array_type_ref()), Value_type::Null},
      {"empty map", Value(Value::Map_type_ref()), Value_type::Null},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value.get_type(), c.kind);
  }
  // The explicit length carries the text past its embedded NUL, so all three bytes are kept.
  EXPECT_EQ(Value("a\0b", std::size_t{3}, true).get_string(), std::string("a\0b", 3));
  // Wide text is stored as UTF-8, here the two bytes C3 A9, and as_wstring converts it back.
  EXPECT_EQ(Value(L"\u00E9").get_string(), "\xC3\xA9");
  EXPECT_EQ(Value(L"\u00E9").as_wstring(), L"\u00E9");
}

TEST(shcore_value, KindNames) {
  struct Case {
    Value_type kind;
    const char *name, *description;
  };
  // Both object kinds have an empty name and description, as does 12, a number beyond the last
  // kind. Error messages built from these names therefore have a gap where an object kind would be
  // named.
  const Case cases[] = {
      {Value_type::Undefined, "Undefined", "an undefined"},
      {Value_type::Null, "Null", "a null"},
      {Value_type::Bool, "Bool", "a bool"},
      {Value_type::String, "String", "a string"},
      {Value_type::Integer, "Integer", "an integer"},
      {Value_type::UInteger, "UInteger", "an unsigned integer"},
      {Value_type::Float, "Float", "a float"},
      {Value_type::ScriptObject, "", ""},
      {Value_type::NativeObject, "", ""},
      {Value_type::Array, "Array", "an array"},
      {Value_type::Map, "Map", "a map"},
      {Value_type::Binary, "Binary", "a binary string"},
      {static_cast<Value_type>(12), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(type_name(c.kind), c.name);
    EXPECT_EQ(type_description(c.kind), c.description);
  }
}

TEST(shcore_value, FloatConstructorKeepsTheFloatsDigits) {
  struct Case {
    float f;
    double expected;
  };
  // Widening 0.1F directly would give about 0.10000000149, but the expected value is the double
  // 0.1, so the constructor has to go by the float's shortest decimal digits. The smallest float
  // shows it as well: 1e-45F stays 1e-45 and does not become about 1.4e-45.
  const Case cases[] = {
      {0.1F, 0.1},
      {16777216.0F, 16777216.0},
      {1234567.0F, 1234567.0},
      {3.4028235e38F, 3.4028235e38},
      {1e-45F, 1e-45},
      {-2.5F, -2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Value(c.f).as_double(), c.expected);
  }
  // NaN differs from itself and -0.0 equals 0.0, so these two need isnan and signbit where a plain
  // comparison would mislead.
  EXPECT_TRUE(std::isnan(Value(std::numeric_limits<float>::quiet_NaN()).as_double()));
  EXPECT_EQ(Value(std::numeric_limits<float>::infinity()).as_double(), k_inf);
  EXPECT_TRUE(std::signbit(Value(-0.0F).as_double()));
}

TEST(shcore_value, CheckTypeFollowsTheConversionTable) {
  using K = Value_type;
  // Has to list each kind once, since the loop below checks every row against the whole list; a
  // kind left out would go unchecked as a target.
  const K all[] = {K::Undefined,    K::Null,     K::Bool,  K::String,
                   K::Integer,      K::UInteger, K::Float, K::ScriptObject,
                   K::NativeObject, K::Array,    K::Map,   K::Binary};
  struct Row {
    Value value;
    // The targets a kind may be read as; each kind not listed must be refused.
    Kinds readable_as;
  };
  // Every kind may be read as Undefined. Null also passes for the kinds held by pointer, where it
  // stands for an empty one, but not for numbers or text. A String passes for Bool and the number
  // kinds, whereas a Binary passes for String alone besides itself.
  const Row rows[] = {
      {Value(), {K::Undefined}},
      {Value(nullptr), {K::Undefined, K::Null, K::ScriptObject, K::NativeObject, K::Array, K::Map}},
      {Value(true), {K::Undefined, K::Bool, K::Integer, K::UInteger, K::Float}},
      {Value("1"),
       {K::Undefined, K::Bool, K::String, K::Integer, K::UInteger, K::Float, K::Binary}},
      {Value(3), {K::Undefined, K::Bool, K::Integer, K::UInteger, K::Float}},
      {Value(3U), {K::Undefined, K::Bool, K::Integer, K::UInteger, K::Float}},
      {Value(3.0), {K::Undefined, K::Bool, K::Integer, K::UInteger, K::Float}},
      {test::script_object(), {K::Undefined, K::ScriptObject}},
      {native_object(), {K::Undefined, K::NativeObject}},
      {array_of({}), {K::Undefined, K::Array}},
      {Value(make_dict()), {K::Undefined, K::Map}},
      {Value("x", true), {K::Undefined, K::String, K::Binary}},
  };
  for (const Row& row : rows) {
    for (K target : all) {
      const bool allowed = std::find(row.readable_as.begin(), row.readable_as.end(), target) !=
                           row.readable_as.end();
      // The target is shown by number because the name of an object kind is empty and would leave
      // the trace unclear.
      SCOPED_TRACE(type_name(row.value.get_type()) + " as " + std::to_string(int(target)));
      // is_compatible_type sees kinds and no content, so true is no promise that a conversion
      // succeeds: String to Integer is allowed here, yet as_int() on an empty string throws.
      EXPECT_EQ(is_compatible_type(row.value.get_type(), target), allowed);
      if (allowed) {
        EXPECT_NO_THROW(row.value.check_type(target));
      } else {
        EXPECT_THROW(row.value.check_type(target), Type_error);
      }
    }
  }
  expect_type_error([] { Value(3).check_type(Value_type::String); },
                    "Invalid typecast: String expected, but value is Integer");
  // The value is a native object, whose kind name is empty, so the message ends right after "value
  // is ".
  expect_type_error([] { native_object().check_type(Value_type::Map); },
                    "Invalid typecast: Map expected, but value is ");
}

TEST(shcore_value, AsBool) {
  struct Case {
    Value value;
    bool expected;
  };
  // Any number other than zero is true, so -7 and 0.5 are. Text has to be true or false in any
  // case, or the digit 1 or 0, and a leading blank is tolerated.
  const Case accepted[] = {
      {Value(true), true},     {Value(0), false},   {Value(-7), true},   {Value(0U), false},
      {Value(2U), true},       {Value(0.0), false}, {Value(0.5), true},  {Value("TRUE"), true},
      {Value("fAlSe"), false}, {Value("1"), true},  {Value("0"), false}, {Value(" 1"), true},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.value.repr());
    EXPECT_EQ(c.value.as_bool(), c.expected);
  }
  // Text is stricter than numbers: the number 2 is true, but the text "2" is refused. A trailing
  // blank is refused as well, so " 1" passes and " 1 " does not.
  for (const char* text : {"2", " 1 ", "-0", "yes", "", "1x", "truex"}) {
    SCOPED_TRACE(text);
    expect_type_error([&] { (void)Value(text).as_bool(); },
                      "Invalid typecast: Bool expected, but value is String");
  }
  expect_type_error([] { (void)Value(nullptr).as_bool(); },
                    "Invalid typecast: Bool expected, but value is Null");
}

TEST(shcore_value, IntegerConversions) {
  struct Case {
    Value value;
    std::int64_t as_int;  // only meaningful when the conversion succeeds
    // A null message means the conversion succeeds and the number before it counts; the signed and
    // unsigned results are judged apart, as one may fail while the other works.
    const char* int_error;
    std::uint64_t as_uint;
    const char* uint_error;
  };
  // The message tells two failures apart. A number that does not fit is "out of range": -5 as
  // unsigned, 2^63 as signed, or 2.5, which is not cut to 2. Floats beyond 2^53 are refused too,
  // so 1e16 fails although it is whole and would fit into 64 bits. Text must be digits with at
  // most a minus sign, without blanks or a plus, and reports a String error even when its number
  // is merely too large.
  const Case cases[] = {
      {Value(-5), -5, nullptr, 0,
       "Invalid typecast: UInteger expected, but Integer value is out of range"},
      {Value(std::uint64_t{9223372036854775807ULL}), INT64_MAX, nullptr, 9223372036854775807ULL,
       nullptr},
      {Value(std::uint64_t{9223372036854775808ULL}), 0,
       "Invalid typecast: Integer expected, but UInteger value is out of range",
       9223372036854775808ULL, nullptr},
      {Value(true), 1, nullptr, 1, nullptr},
      {Value(2.0), 2, nullptr, 2, nullptr},
      {Value(-0.0), 0, nullptr, 0, nullptr},
      {Value(k_two_53), 9007199254740992LL, nullptr, 9007199254740992ULL, nullptr},
      {Value(-k_two_53), -9007199254740992LL, nullptr, 0,
       "Invalid typecast: UInteger expected, but Float value is out of range"},
      {Value(2.5), 0, "Invalid typecast: Integer expected, but Float value is out of range", 0,
       "Invalid typecast: UInteger expected, but Float value is out of range"},
      {Value(1e16), 0, "Invalid typecast: Integer expected, but Float value is out of range", 0,
       "Invalid typecast: UInteger expected, but Float value is out of range"},
      {Value(k_inf), 0, "Invalid typecast: Integer expected, but Float value is out of range", 0,
       "Invalid typecast: UInteger expected, but Float value is out of range"},
      {Value(k_nan), 0, "Invalid typecast: Integer expected, but Float value is out of range", 0,
       "Invalid typecast: UInteger expected, but Float value is out of range"},
      {Value("-12"), -12, nullptr, 0, "Invalid typecast: UInteger expected, but value is String"},
      {Value("18446744073709551615"), 0, "Invalid typecast: Integer expected, but value is String",
       18446744073709551615ULL, nullptr},
      {Value("+5"), 0, "Invalid typecast: Integer expected, but value is String", 0,
       "Invalid typecast: UInteger expected, but value is String"},
      {Value(" 5"), 0, "Invalid typecast: Integer expected, but value is String", 0,
       "Invalid typecast: UInteger expected, but value is String"},
      {Value("5 "), 0, "Invalid typecast: Integer expected, but value is String", 0,
       "Invalid typecast: UInteger expected, but value is String"},
      {Value(""), 0, "Invalid typecast: Integer expected, but value is String", 0,
       "Invalid typecast: UInteger expected, but value is String"},
      {Value("99999999999999999999"), 0, "Invalid typecast: Integer expected, but value is String",
       0, "Invalid typecast: UInteger expected, but value is String"},
      {Value(nullptr), 0, "Invalid typecast: Integer expected, but value is Null", 0,
       "Invalid typecast: UInteger expected, but value is Null"},
      {Value("7", true), 0, "Invalid typecast: Integer expected, but value is Binary", 0,
       "Invalid typecast: UInteger expected, but value is Binary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.repr());
    // The conversion is called once with its expected outcome, so a wrong success and a wrong
    // failure both show up.
    if (c.int_error == nullptr) {
      EXPECT_EQ(c.value.as_int(), c.as_int);
    } else {
      expect_type_error([&] { (void)c.value.as_int(); }, c.int_error);
    }
    if (c.uint_error == nullptr) {
      EXPECT_EQ(c.value.as_uint(), c.as_uint);
    } else {
      expect_type_error([&] { (void)c.value.as_uint(); }, c.uint_error);
    }
  }
}

TEST(shcore_value, AsDouble) {
  struct Case {
    Value value;
    double expected;
  };
  // Text may start with a blank or a plus sign and may leave out the digit before the point. A
  // number too small for a double becomes 0.0 here, whereas Value::parse throws for the same
  // 1e-400.
  const Case accepted[] = {
      {Value(1.5), 1.5},
      {Value(true), 1.0},
      {Value(std::int64_t{9007199254740992}), k_two_53},
      {Value(std::int64_t{-9007199254740992}), -k_two_53},
      {Value(std::uint64_t{9007199254740992}), k_two_53},
      {Value("1e3"), 1000.0},
      {Value(" -2.5E-1"), -0.25},
      {Value("+.5"), 0.5},
      {Value("1e-400"), 0.0},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.value.repr());
    EXPECT_EQ(c.value.as_double(), c.expected);
  }
  // One step beyond 2^53 in either direction a double would silently round to its neighbour, so
  // the conversion throws instead.
  for (const Value& v :
       {Value(std::int64_t{9007199254740993}), Value(std::int64_t{-9007199254740993}),
        Value(std::uint64_t{9007199254740993})}) {
    SCOPED_TRACE(v.repr());
    EXPECT_THROW((void)v.as_double(), Type_error);
  }
  expect_type_error([] { (void)Value(std::int64_t{9007199254740993}).as_double(); },
                    "Invalid typecast: Float expected, but Integer value is out of range");
  // The whole text has to be a decimal number: a trailing blank, an unfinished exponent, hex, inf
  // and nan are refused, and so is 1e400, which is too large.
  for (const char* text : {"", "1.5 ", "abc", "1e", "0x10", "inf", "nan", "1e400", "1,5"}) {
    SCOPED_TRACE(text);
    expect_type_error([&] { (void)Value(text).as_double(); },
                      "Invalid typecast: Float expected, but value is String");
  }
}

TEST(shcore_value, AsString) {
  struct Case {
    Value value;
    const char* expected;
  };
  // Floats are written with six significant digits, so 1234567.0 becomes 1.23457e+06, while
  // integers keep every digit up to the 64-bit limits.
  const Case cases[] = {
      {Value("text"), "text"},
      {Value("\x00\xFF", true), "\x00\xFF"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(1234567.0), "1.23457e+06"},
      {Value(0.5), "0.5"},
      {Value(100.0), "100"},
      {Value(1e20), "1e+20"},
      {Value(-0.000123456789), "-0.000123457"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.value.as_string(), std::string(c.expected));
  }
  // Kinds that repr() can still describe, such as null and containers, have no conversion to a
  // string and must throw.
  for (const Value& v : {Value(), Value(nullptr), array_of({}), Value(make_dict()), native_object(),
                         test::script_object()}) {
    EXPECT_THROW((void)v.as_string(), Type_error);
  }
  expect_type_error([] { (void)Value(nullptr).as_string(); },
                    "Invalid typecast: String expected, but value is Null");
}

TEST(shcore_value, NumbersIgnoreTheProcessLocale) {
  // Switches number punctuation for the whole process; the old locale is kept so the last line can
  // restore it for the tests that follow.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new test::Comma_numpunct));
  EXPECT_EQ(Value(3.14159).repr(), "3.14159");
  EXPECT_EQ(Value(0.5).as_string(), "0.5");
  EXPECT_EQ(Value("1.5").as_double(), 1.5);
  // The comma must stay invalid even while the changed locale is active.
  EXPECT_THROW((void)Value("1,5").as_double(), Type_error);
  EXPECT_TRUE(Value("1").as_bool());
  EXPECT_EQ(Value(1234567).as_string(), "1234567");
  std::locale::global(previous);
}

TEST(shcore_value, Equality) {
  // Kept in variables so that the table can compare a value with itself as well as with a
  // separately built equal one.
  const Value array = array_of({Value(1), Value("a"), map_of({{"k", Value(nullptr)}})});
  const Value object = test::script_object();
  const Value native = native_object();
  struct Case {
    Value a, b;
    bool equal;
  };
  // Bools and floats compare with integers by number, but Integer and UInteger never match: 2.0
  // equals both 2 and 2U, yet 1 and 1U differ, so equality cannot be chained. Limits are compared
  // exactly: INT64_MAX cast to double would round up to 2^63 and seem equal to
  // 9223372036854775808.0, which must be false, whereas -2^63 is exact and equal. Containers
  // compare their elements by the same rules, and NaN or an object is unequal even to itself.
  const Case cases[] = {
      {Value(), Value(), true},
      {Value(nullptr), Value(nullptr), true},
      {Value(), Value(nullptr), false},
      {Value(true), Value(1), true},
      {Value(true), Value(1U), true},
      {Value(false), Value(0), true},
      {Value(true), Value(2), false},
      {Value(true), Value(1.0), true},
      {Value(false), Value(-0.0), true},
      {Value(2.0), Value(2), true},
      {Value(2.5), Value(2), false},
      {Value(2.0), Value(2U), true},
      {Value(1), Value(1U), false},
      {Value("1"), Value(1), false},
      {Value("a"), Value("a", true), false},
      {Value("a", true), Value("a", true), true},
      {Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
      {Value(k_nan), Value(k_nan), false},
      {Value(k_inf), Value(std::numeric_limits<std::int64_t>::max()), false},
      {Value(-k_inf), Value(std::numeric_limits<std::int64_t>::min()), false},
      {Value(k_nan), Value(0), false},
      {Value(k_nan), Value(0U), false},
      {Value(9223372036854775808.0), Value(std::numeric_limits<std::int64_t>::max()), false},
      {Value(-9223372036854775808.0), Value(std::numeric_limits<std::int64_t>::min()), true},
      {Value(18446744073709551616.0), Value(std::numeric_limits<std::uint64_t>::max()), false},
      {Value(-1.0), Value(std::numeric_limits<std::uint64_t>::max()), false},
      {Value(9007199254740992.0), Value(std::uint64_t{9007199254740992}), true},
      {array, array, true},
      {array, array_of({Value(1), Value("a"), map_of({{"k", Value(nullptr)}})}), true},
      {array, array_of({Value(1), Value("a"), map_of({{"k", Value(0)}})}), false},
      {array, array_of({Value(1), Value("a")}), false},
      {map_of({{"a", Value(1)}}), map_of({{"b", Value(1)}}), false},
      {map_of({{"a", Value(true)}}), map_of({{"a", Value(1)}}), true},
      {array_of({Value(k_nan)}), array_of({Value(k_nan)}), false},
      {object, object, false},
      {native, native, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.repr() + " vs " + c.b.repr());
    EXPECT_EQ(c.a == c.b, c.equal);
    // The order of the operands must not matter, and mixed pairs such as Bool and Float could
    // easily be handled on one side alone.
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

TEST(shcore_value, ContainersAndObjectsAreSharedOnCopy) {
  const Value original = array_of({Value(1)});
  const Value copy = original;
  // The push goes through the copy and shows in the original, because both values refer to one
  // array; a caller who needs an independent array has to build a new one.
  copy.as_array()->push_back(Value(2));
  EXPECT_EQ(original.as_array()->size(), 2U);

  Value map(make_dict());
  const Value map_copy = map;
  map.as_map()->emplace("k", Value("v"));
  EXPECT_EQ(map_copy.as_map()->get_string("k"), "v");

  const Value object = test::script_object();
  // Copying the value hands on the same object and does not clone it.
  EXPECT_EQ(Value(object).as_object(), object.as_object());

  // Text, unlike containers, is copied into the value, so changing the source string later has no
  // effect.
  std::string text = "abc";
  const Value string_value(text);
  text[0] = 'x';
  EXPECT_EQ(string_value.get_string(), "abc");
}

TEST(shcore_value, PointerAccessors) {
  const Value null(nullptr);
  // Null gives an empty pointer from all four accessors, so callers have to check the result
  // before using it. Undefined gets no such treatment and throws, as the array case below shows.
  EXPECT_EQ(null.as_object(), nullptr);
  EXPECT_EQ(null.as_object_bridge(), nullptr);
  EXPECT_EQ(null.as_array(), nullptr);
  EXPECT_EQ(null.as_map(), nullptr);
  EXPECT_NE(native_object().as_object_bridge(), nullptr);
  // get_string returns stored text, Binary included, and does not convert, so the integer 1 is
  // refused further down although as_string would turn numbers into text.
  EXPECT_EQ(Value("x", true).get_string(), "x");
  expect_type_error([] { (void)Value(1).as_map(); },
                    "Invalid typecast: Map expected, but value is Integer");
  expect_type_error([] { (void)Value().as_array(); },
                    "Invalid typecast: Array expected, but value is Undefined");
  expect_type_error([] { (void)Value(1).get_string(); },
                    "Invalid typecast: String expected, but value is Integer");
  // The message has a gap on both sides, since the wanted and the actual kind are both object
  // kinds with empty names.
  expect_type_error([] { (void)native_object().as_object(); },
                    "Invalid typecast:  expected, but value is ");
}

TEST(shcore_value, MapGetters) {
  // Covers a convertible text, a binary string, both empty kinds, a whole float and a bool, so
  // every getter meets an entry of a different kind.
  Value::Map_type map;
  map.emplace("s", Value("12"));
  map.emplace("b", Value("x", true));
  map.emplace("n", Value(nullptr));
  map.emplace("u", Value());
  map.emplace("f", Value(2.0));
  map.emplace("t", Value(true));

  EXPECT_EQ(map.get_type("s"), Value_type::String);
  // An absent key and a present undefined value report the same type, so get_type alone cannot
  // tell them apart.
  EXPECT_EQ(map.get_type("absent"), Value_type::Undefined);
  // The default counts for an absent key; the present "12" is converted and wins over the 7.
  EXPECT_EQ(map.get_int("absent", 7), 7);
  EXPECT_EQ(map.get_int("s", 7), 12);
  EXPECT_EQ(map.get_uint("s"), 12U);
  EXPECT_EQ(map.get_double("s"), 12.0);
  EXPECT_EQ(map.get_int("f"), 2);
  EXPECT_EQ(map.get_int("t"), 1);
  EXPECT_TRUE(map.get_bool("t"));
  EXPECT_TRUE(map.get_bool("f"));
  EXPECT_EQ(map.get_string("b"), "x");
  EXPECT_EQ(map.get_string("absent", "d"), "d");
  EXPECT_EQ(map.get_double("absent", 0.5), 0.5);

  // A present null is not treated as absent: the getter throws although a default was given, and
  // the undefined entry below behaves the same.
  expect_type_error([&] { (void)map.get_int("n", 7); },
                    "Invalid typecast: Integer expected, but value is Null");
  expect_type_error([&] { (void)map.get_bool("u", true); },
                    "Invalid typecast: Bool expected, but value is Undefined");
  // get_string does not format numbers, so the float is refused, while the other getters convert
  // between kinds.
  expect_type_error([&] { (void)map.get_string("f"); },
                    "Invalid typecast: String expected, but value is Float");
  expect_type_error([&] { (void)map.get_int("b"); },
                    "Invalid typecast: Integer expected, but value is Binary");

  // A fresh map is needed because "n" already holds null in the first one and emplace does not
  // replace. The text "x" has a convertible kind but no number in it, and the default does not
  // cover that either.
  Value::Map_type strings;
  strings.emplace("n", Value("x"));
  expect_type_error([&] { (void)strings.get_int("n", 7); },
                    "Invalid typecast: Integer expected, but value is String");
}

TEST(shcore_value, MapOrderInsertionAndMerge) {
  Value::Map_type map;
  EXPECT_TRUE(map.emplace("b", Value(1)).second);
  // Inserting an existing key reports false and keeps the first value, so "b" stays 1.
  EXPECT_FALSE(map.emplace("b", Value(2)).second);
  EXPECT_EQ(map.get_int("b"), 1);
  // Keys are ordered by unsigned byte value: B is 0x42, a is 0x61, b is 0x62, and é starts with
  // 0xC3. Compared as signed bytes, é would be negative and come first.
  map.emplace("\xC3\xA9", Value(0));
  map.emplace("B", Value(0));
  map.emplace("a", Value(0));
  std::vector<std::string> keys;
  for (const auto& entry : map) keys.push_back(entry.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));

  auto source = make_dict();
  // This key exists on both sides with different values, which makes the overwrite flag visible;
  // "c" is new and has to arrive either way.
  source->emplace("b", Value(10));
  source->emplace("c", Value(30));
  // Each merge works on its own copy of the map, so the first result cannot influence the second.
  Value::Map_type kept = map;
  kept.merge_contents(source, false);
  EXPECT_EQ(kept.get_int("b"), 1);
  EXPECT_EQ(kept.get_int("c"), 30);
  Value::Map_type replaced = map;
  replaced.merge_contents(source, true);
  EXPECT_EQ(replaced.get_int("b"), 10);
  EXPECT_EQ(replaced.get_int("c"), 30);
  // A null source is an error and not an empty map, so callers must make sure there is something
  // to merge.
  EXPECT_THROW(replaced.merge_contents(nullptr, true), std::invalid_argument);
}

}  // namespace
}  // namespace shcore
