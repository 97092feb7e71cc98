/*
 * Checks how a request body becomes script parameters: parse_parameters takes a JSON array and
 * returns a value for each element, or throws BadRequestBody with a fixed message. The refused
 * bodies form a parameterized suite, so each runs under its own name, and the nesting limit is
 * tried with arrays and with objects.
 */
#include "router/src/rest_service/rest_service_parameters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace rest_service {
namespace {

// nested_arrays(3) gives "[[[]]]". The brackets balance, so depth is the only ground for refusal.
std::string nested_arrays(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

struct RefusedBody {
  // Becomes part of the GoogleTest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string body;
  const char* message;
};

// Test names show the case's name, not its bytes.
void PrintTo(const RefusedBody& body, std::ostream* out) { *out << body.name; }

class RefusedBodies : public testing::TestWithParam<RefusedBody> {};

TEST_P(RefusedBodies, GiveTheirMessage) {
  try {
    (void)parse_parameters(GetParam().body);
    FAIL() << "accepted";
  } catch (const BadRequestBody& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// The byte FF never occurs in UTF-8, and ED A0 80 encodes a surrogate, which UTF-8 forbids; both
// count as malformed JSON. Half a million levels would endanger the stack of a parser that
// recurses once per level.
INSTANTIATE_TEST_SUITE_P(
    rest_service_parameters, RefusedBodies,
    testing::Values(RefusedBody{"Empty", "", kNotAnArrayMessage},
                    RefusedBody{"Object", "{}", kNotAnArrayMessage},
                    RefusedBody{"CutShort", "[1,", kNotAnArrayMessage},
                    RefusedBody{"Number", "7", kNotAnArrayMessage},
                    RefusedBody{"TrailingText", "[1] x", kNotAnArrayMessage},
                    RefusedBody{"ByteFF", "[\"a\xFF\"]", kNotAnArrayMessage},
                    RefusedBody{"Surrogate", "[\"\xED\xA0\x80\"]", kNotAnArrayMessage},
                    RefusedBody{"Levels257", nested_arrays(257), kNestedTooDeeplyMessage},
                    RefusedBody{"Levels300", nested_arrays(300), kNestedTooDeeplyMessage},
                    RefusedBody{"HalfAMillionLevels", nested_arrays(500000),
                                kNestedTooDeeplyMessage}),
    [](const testing::TestParamInfo<RefusedBody>& info) { return std::string(info.param.name); });

TEST(rest_service_parameters, DeepestAllowedNestingIsTaken) {
  const auto parameters = parse_parameters(nested_arrays(kMaxBodyNesting));
  // The outermost array is the parameter list itself, so the remaining levels form a single
  // parameter.
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].get_type(), shcore::Value_type::Array);
}

// An array holding objects nested `levels` - 1 deep.
std::string nested_objects(size_t levels) {
  std::string body = "[";
  // Starts at 1 because the outer array is the first level: 3 levels give [{"k":{"k":0}}].
  // `levels` must be at least 1, or `levels` - 1 wraps around.
  for (size_t i = 1; i < levels; ++i) body += "{\"k\":";
  return body + "0" + std::string(levels - 1, '}') + "]";
}

TEST(rest_service_parameters, ObjectsCountAsLevels) {
  EXPECT_NO_THROW((void)parse_parameters(nested_objects(kMaxBodyNesting)));
  EXPECT_THROW((void)parse_parameters(nested_objects(kMaxBodyNesting + 1)), BadRequestBody);
}

TEST(rest_service_parameters, ElementsBecomeParametersInOrder) {
  const auto parameters = parse_parameters(
      R"([1, -2, 18446744073709551615, 1.5, "t\u00e9xt", true, null, [1, "x"], {"b": 2, "a": [null]}])");
  ASSERT_EQ(parameters.size(), 9u);
  EXPECT_EQ(parameters[0].as_int(), 1);
  EXPECT_EQ(parameters[1].as_int(), -2);
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so the value gets the
  // unsigned type.
  EXPECT_EQ(parameters[2].get_type(), shcore::Value_type::UInteger);
  EXPECT_EQ(parameters[2].as_uint(), 18446744073709551615u);
  EXPECT_EQ(parameters[3].as_double(), 1.5);
  EXPECT_EQ(parameters[4].get_string(), "t\xC3\xA9xt");
  EXPECT_TRUE(parameters[5].as_bool());
  EXPECT_EQ(parameters[6].get_type(), shcore::Value_type::Null);
  EXPECT_EQ(parameters[7].json(), R"([1,"x"])");
  // Keys come back in sorted order, not in the order of the body.
  EXPECT_EQ(parameters[8].json(), R"({"a":[null],"b":2})");
  // An empty array is a call without parameters, whereas an empty body is refused.
  EXPECT_TRUE(parse_parameters("[]").empty());
}

}  // namespace
}  // namespace rest_service
