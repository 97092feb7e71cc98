/*
 * Checks how the outcome of a script becomes a state and a text. value_result takes a returned
 * value and error_result an error, and both write either a JSON envelope or plain text. The state
 * normally follows from what the caller passes in, but a value nested too deeply turns into an
 * error, and running out of heap overrides the origin of the error.
 */
#include "script_runner_result_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "utils/tests/test_objects.h"

namespace script_runner {
namespace {

using shcore::Value;
using shcore::test::array_of;
using shcore::test::map_of;

// An error with the fields a test sets, as the engine would have filled them.
class Made_error : public shcore::polyglot::Polyglot_error {
 public:
  explicit Made_error(const std::string& message) { set_message(message); }
  // Returns the object itself so that the setters can be chained; fields not set here are left out
  // of the JSON text.
  Made_error& with_type(std::string type) {
    m_type = std::move(type);
    return *this;
  }
  Made_error& with_position(std::int64_t code, std::uint64_t line, std::uint64_t column) {
    m_code = code;
    m_line = line;
    m_column = column;
    return *this;
  }
  Made_error& with_backtrace(std::vector<std::string> frames) {
    m_backtrace = std::move(frames);
    return *this;
  }
};

TEST(js_runloop_results, value_texts) {
  EXPECT_EQ(value_result(Value(42), ResultState::Ok, ResultType::Json).text,
            R"({"status":"ok","result":42})");
  EXPECT_EQ(value_result(Value(42), ResultState::Ok, ResultType::Text).text, "42");
  EXPECT_EQ(value_result(Value(42), ResultState::Ok, static_cast<ResultType>(7)).text, "42")
      << "any type but Json is Text";
  EXPECT_EQ(value_result(Value(), ResultState::Ok, ResultType::Json).text, R"({"status":"ok"})");
  EXPECT_EQ(value_result(Value("x"), ResultState::Error, ResultType::Json).text,
            R"({"status":"error","result":"x"})");
  EXPECT_EQ(value_result(map_of({{"a", array_of({Value(1)})}}), ResultState::Ok, ResultType::Json)
                .text,
            R"({"status":"ok","result":{"a":[1]}})");
}

TEST(js_runloop_results, a_value_beyond_the_nesting_limit_is_an_error) {
  Value deep(1);
  // 300 levels exceed the nesting limit. The Ok passed in below is replaced by Error, and the
  // message takes the place of the value.
  for (int i = 0; i < 300; ++i) deep = array_of({deep});
  const ResultText result = value_result(deep, ResultState::Ok, ResultType::Json);
  EXPECT_EQ(result.state, ResultState::Error);
  EXPECT_EQ(result.text, R"({"status":"error","result":"Result is nested too deeply"})");

  auto cyclic = shcore::make_dict();
  cyclic->emplace("self", Value(cyclic));
  EXPECT_EQ(value_result(Value(cyclic), ResultState::Ok, ResultType::Text).text,
            "Result is nested too deeply");
  // Breaks the reference cycle; otherwise the map would keep itself alive.
  cyclic->clear();
}

TEST(js_runloop_results, error_texts) {
  // The chain ends in an lvalue reference to the temporary, so std::move lets full take over its
  // contents before the temporary dies at the end of the statement.
  const Made_error full = std::move(Made_error("x").with_type("TypeError").with_position(-3, 2, 7)
                                        .with_backtrace({"at f (m.mjs:2:7)", "at m.mjs:5"}));
  // The raw strings use the delimiter j because the text contains )" after 2:7, which would end a
  // plain R"( literal.
  EXPECT_EQ(error_result(full, ErrorOrigin::Script, ResultType::Json).text,
            R"j({"status":"error","message":"x","type":"TypeError","code":-3,"line":2,)j"
            R"j("column":7,"backtrace":["at f (m.mjs:2:7)","at m.mjs:5"]})j");
  EXPECT_EQ(error_result(Made_error("only"), ErrorOrigin::Script, ResultType::Json).text,
            R"({"status":"error","message":"only"})");
  EXPECT_EQ(error_result(full, ErrorOrigin::Script, ResultType::Text).text, full.format(true));
}

TEST(js_runloop_results, error_states_follow_their_origin) {
  // An error of Evaluation origin leaves the state Ok, so there only the text tells of the error.
  EXPECT_EQ(error_result(Made_error("x"), ErrorOrigin::Evaluation, ResultType::Json).state,
            ResultState::Ok);
  EXPECT_EQ(error_result(Made_error("x"), ErrorOrigin::Script, ResultType::Json).state,
            ResultState::Error);
  // Nothing but the message is set, so the wording alone has to be recognized as exhaustion,
  // whatever the origin.
  const Made_error exhausted("Garbage-collected heap size exceeded.");
  EXPECT_EQ(error_result(exhausted, ErrorOrigin::Evaluation, ResultType::Json).state,
            ResultState::ResourceExhausted);
  EXPECT_EQ(error_result(exhausted, ErrorOrigin::Script, ResultType::Json).state,
            ResultState::ResourceExhausted);
}

}  // namespace
}  // namespace script_runner
