// The error model: reading texts, the display form, the data map, and errors of real engine
// failures and script exceptions.

#include "utils/polyglot_error.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "utils/polyglot_error_text.h"
#include "utils/tests/engine_fixture.h"

namespace shcore::polyglot {
namespace {

// An error made up from fields alone.
class Text_error : public Polyglot_error {
 public:
  Text_error() = default;
  // Fills the fields from text alone, so the parsing can be tested without an engine or a pending
  // exception.
  explicit Text_error(const std::string& text) { parse_and_translate(text); }

  // The setters write the fields of the base class directly, which lets a test choose exactly
  // which ones are set. Each returns the object itself so that calls can be chained, even on a
  // temporary.
  Text_error& with_message(const std::string& text) {
    set_message(text);
    return *this;
  }
  Text_error& with_type(const std::string& text) {
    m_type = text;
    return *this;
  }
  Text_error& with_code(int64_t value) {
    m_code = value;
    return *this;
  }
  Text_error& with_source(const std::string& text) {
    m_source = text;
    return *this;
  }
  Text_error& with_line(uint64_t value) {
    m_line = value;
    return *this;
  }
  Text_error& with_column(uint64_t value) {
    m_column = value;
    return *this;
  }
  Text_error& with_source_line(const std::string& text) {
    m_source_line = text;
    return *this;
  }
  Text_error& with_backtrace(std::vector<std::string> frames) {
    m_backtrace = std::move(frames);
    return *this;
  }
};

// The expected fields after parsing, where an empty optional means the field must stay unset.
// There is no column here because the test expects it unset for every text.
struct Parse_case {
  const char* text;
  std::optional<std::string> type;
  std::string message;
  std::optional<std::string> source;
  std::optional<uint64_t> line;
};

TEST(binding_errors_parse, ReadsTypeSourceLineAndMessage) {
  // Case matters only for the location: "typeerror" still counts as a type, but "syntaxerror:
  // a.js:1:2 m" keeps "a.js:1:2" in its message. A text that is not of the "type: message" form
  // leaves the message empty, though a trailing "(t.js:12)" still gives source and line. The line
  // numbers cover 2^31, the largest 64-bit value and one more than that, which leaves the line
  // unset but keeps the source.
  const std::vector<Parse_case> cases = {
      {"TypeError: x is not a function", "TypeError", "x is not a function", {}, {}},
      {"typeerror: x", "typeerror", "x", {}, {}},
      {"SyntaxError: main.js:3:7 Expected ; but found x", "SyntaxError", "Expected ; but found x",
       "main.js", 3},
      {"SyntaxError: s.js:2:6-9 Unexpected identifier", "SyntaxError", "Unexpected identifier",
       "s.js", 2},
      {"syntaxerror: a.js:1:2 m", "syntaxerror", "a.js:1:2 m", {}, {}},
      {"inner(t.js:12)", {}, "", "t.js", 12},
      {"x (a:2147483648)", {}, "", "a", uint64_t{1} << 31},
      {"x (a:18446744073709551615)", {}, "", "a", UINT64_MAX},
      {"x (a:18446744073709551616)", {}, "", "a", {}},
      {"SyntaxError: b.js:99999999999999999999999:1 m", "SyntaxError", "m", "b.js", {}},
      {"plain text", {}, "", {}, {}},
  };
  for (const Parse_case& c : cases) {
    SCOPED_TRACE(c.text);
    const Text_error error(c.text);
    EXPECT_EQ(error.type(), c.type);
    EXPECT_EQ(std::string(error.what()), c.message);
    EXPECT_EQ(error.source(), c.source);
    EXPECT_EQ(error.line(), c.line);
    // Holds even for "main.js:3:7", whose column is read past but not stored by the parsing.
    EXPECT_FALSE(error.column());
  }
}

TEST(binding_errors_parse, AnEarlierTypeAndMessageStay) {
  Text_error error;
  error.with_type("First").with_message("kept");
  // Parsing fills the type and message only where they are not set yet, but still takes the
  // location from the text. A caller can therefore set a better message first and parse
  // afterwards.
  error.parse_and_translate("SyntaxError: a.js:4:1 other");
  EXPECT_EQ(error.type(), "First");
  EXPECT_STREQ(error.what(), "kept");
  EXPECT_EQ(error.source(), "a.js");
  EXPECT_EQ(error.line(), 4u);
}

TEST(binding_errors_parse, TwoHundredKilobyteMessageParses) {
  // A backtracking std::regex can exhaust the stack on a text of this length, so the parsing must
  // not depend on one.
  const Text_error error("RangeError: " + std::string(200000, 'y'));
  EXPECT_EQ(error.type(), "RangeError");
  EXPECT_EQ(std::string(error.what()).size(), 200000u);
}

struct Format_case {
  const char* description;
  Text_error error;
  bool compact;
  std::string text;
};

// The setters return an lvalue reference, so std::move is needed to move each error into its case
// instead of copying it. The temporary lives until the end of the push_back expression, which
// makes this valid.
TEST(binding_errors_format, DisplayTexts) {
  std::vector<Format_case> cases;
  // Without a message the display form is empty, whatever other fields are set.
  cases.push_back(
      {"empty message", std::move(Text_error().with_type("T").with_line(3)), false, ""});
  cases.push_back({"type and code",
                   std::move(Text_error().with_message("m").with_type("T").with_code(5)), false,
                   "m (T 5)\n"});
  cases.push_back(
      {"type only", std::move(Text_error().with_message("m").with_type("T")), false, "m (T)\n"});
  // A code without a type is followed by a space before the line break, unlike a type with or
  // without a code.
  cases.push_back(
      {"code only", std::move(Text_error().with_message("m").with_code(7)), false, "m (7) \n"});
  cases.push_back({"source without line",
                   std::move(Text_error().with_message("m").with_source("a.js")), false,
                   "m at a.js\n"});
  // After a type the location starts a line of its own; without one, as in the case above, it
  // follows the message on the same line. The frames come after it, one to a line.
  cases.push_back({"location and frames",
                   std::move(Text_error()
                                 .with_message("boom")
                                 .with_type("Error")
                                 .with_source("a.js")
                                 .with_line(3)
                                 .with_backtrace({"f(a.js:3)", "g(a.js:9)"})),
                   false, "boom (Error)\n at a.js:3\n at f(a.js:3)\n at g(a.js:9)\n"});
  // Columns count from zero: column 6 of "let x y" is the y. The caret line has 4 spaces for the
  // width of " in " and 6 for the column, 10 in all.
  cases.push_back(
      {"column and source line",
       std::move(Text_error()
                     .with_message("Unexpected identifier")
                     .with_type("SyntaxError")
                     .with_source("s.js")
                     .with_line(2)
                     .with_column(6)
                     .with_source_line("let x y")),
       false, "Unexpected identifier (SyntaxError)\n at s.js:2:6\n in let x y\n          ^\n"});
  // A column equal to the length of the source line is still drawn, as an error at the end of a
  // line points there: 4 + 3 = 7 spaces.
  cases.push_back({"caret just past the source line",
                   std::move(Text_error()
                                 .with_message("m")
                                 .with_source("s.js")
                                 .with_line(1)
                                 .with_column(3)
                                 .with_source_line("abc")),
                   false, "m at s.js:1:3\n in abc\n       ^\n"});
  // The column is 2^40. Padding a caret line to that width would need about a terabyte, so the
  // number is printed and the caret left out.
  cases.push_back({"column beyond the source line draws no caret",
                   std::move(Text_error()
                                 .with_message("m")
                                 .with_source("s.js")
                                 .with_line(1)
                                 .with_column(std::uint64_t{1} << 40)
                                 .with_source_line("abc")),
                   false, "m at s.js:1:1099511627776\n in abc\n"});
  // With a single frame the compact form drops both the location and the frame and keeps only the
  // message and type.
  cases.push_back({"compact drops the location of fewer than two frames",
                   std::move(Text_error()
                                 .with_message("boom")
                                 .with_type("Error")
                                 .with_source("a.js")
                                 .with_line(3)
                                 .with_backtrace({"f(a.js:3)"})),
                   true, "boom (Error)\n"});
  // From two frames on, the compact form prints what the full form would, location included.
  cases.push_back(
      {"compact keeps two frames",
       std::move(Text_error().with_message("boom").with_source("a.js").with_line(3).with_backtrace(
           {"f(a.js:3)", "g(a.js:4)"})),
       true, "boom at a.js:3\n at f(a.js:3)\n at g(a.js:4)\n"});
  for (const Format_case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(c.error.format(c.compact), c.text);
  }
}

TEST(binding_errors, DataHoldsTheMessageAndEverySetField) {
  const auto bare = Text_error().with_message("m").data();
  ASSERT_EQ(bare->size(), 1u);
  EXPECT_EQ(bare->get_string("message"), "m");

  const auto full = Text_error()
                        .with_message("m")
                        .with_type("T")
                        .with_code(12)
                        .with_source("s.js")
                        .with_line(2)
                        .with_column(6)
                        .with_source_line("let x y")
                        .with_backtrace({"f(s.js:2)"})
                        .data();
  // One key for each field set above, the message included. The exact count also catches a key
  // that the checks below do not name.
  EXPECT_EQ(full->size(), 8u);
  // The code is signed while line and column are unsigned, and the map keeps that difference in
  // the value types.
  EXPECT_EQ(full->get_type("code"), Value_type::Integer);
  EXPECT_EQ(full->get_int("code"), 12);
  EXPECT_EQ(full->get_type("line"), Value_type::UInteger);
  EXPECT_EQ(full->get_uint("line"), 2u);
  EXPECT_EQ(full->get_type("column"), Value_type::UInteger);
  EXPECT_EQ(full->get_uint("column"), 6u);
  EXPECT_EQ(full->get_string("source_line"), "let x y");
  EXPECT_EQ(full->get_string("source"), "s.js");
  EXPECT_EQ(full->get_string("type"), "T");
  const auto frames = full->at("backtrace").as_array();
  ASSERT_EQ(frames->size(), 1u);
  EXPECT_EQ(frames->at(0).get_string(), "f(s.js:2)");
}

TEST(binding_errors, SyntaxErrorAndHeapExhaustionMarks) {
  // The type is compared with its exact case, in line with the parsing, which splits a location
  // off the message only for "SyntaxError".
  EXPECT_TRUE(Text_error().with_type("SyntaxError").is_syntax_error());
  EXPECT_FALSE(Text_error().with_type("syntaxerror").is_syntax_error());
  EXPECT_FALSE(Text_error().is_syntax_error());

  // Heap exhaustion is recognised here from the message alone. Further text may follow the
  // sentence, but a similar wording does not count.
  EXPECT_TRUE(
      Text_error().with_message("Garbage-collected heap size exceeded.").is_resource_exhausted());
  EXPECT_TRUE(Text_error()
                  .with_message("Garbage-collected heap size exceeded. More")
                  .is_resource_exhausted());
  EXPECT_FALSE(Text_error().with_message("Heap size exceeded").is_resource_exhausted());
}

TEST(binding_errors, MovedErrorKeepsEveryField) {
  Text_error original;
  original.with_message("m").with_type("T").with_line(4).with_backtrace({"f(a:1)"});
  // Moving into the base class drops the Text_error part, so every field must live in
  // Polyglot_error itself. The text returned by what() must come from the new object, not from the
  // one moved from.
  Polyglot_error moved(std::move(original));
  EXPECT_STREQ(moved.what(), "m");
  EXPECT_EQ(moved.type(), "T");
  EXPECT_EQ(moved.line(), 4u);
  EXPECT_EQ(moved.backtrace(), std::vector<std::string>{"f(a:1)"});
}

class binding_errors_engine : public test::Engine_fixture {
 protected:
  // The error of code that fails.
  Polyglot_error failure_of(const std::string& code, const char* source) {
    // The error is built straight after the evaluation, on the same thread, because the
    // constructor fetches the exception that is pending there. Code that does not fail is reported
    // by the expectation with its text.
    const poly_status status = eval(code, nullptr, source);
    EXPECT_EQ(status, poly_pending_exception) << code;
    return Polyglot_error(thread_, status);
  }
};

TEST_F(binding_errors_engine, ThrownTypeError) {
  const Polyglot_error error = failure_of("let a = 1;\nthrow new TypeError(\"x\")", "t.js");
  EXPECT_EQ(error.type(), "TypeError");
  EXPECT_STREQ(error.what(), "x");
  EXPECT_EQ(error.source(), "t.js");
  EXPECT_EQ(error.line(), 2u);
  EXPECT_FALSE(error.column());
  EXPECT_TRUE(error.backtrace().empty());
  EXPECT_EQ(error.format(false), "x (TypeError)\n at t.js:2\n");
}

// Code that does not parse has no frames, so location, column and source line all come from the
// error's text and the caret line below it.
TEST_F(binding_errors_engine, SyntaxErrorWithSourceLineAndCaret) {
  const Polyglot_error error = failure_of("let a = 1;\nlet x y", "s.js");
  EXPECT_TRUE(error.is_syntax_error());
  EXPECT_EQ(error.source(), "s.js");
  EXPECT_EQ(error.line(), 2u);
  EXPECT_EQ(error.column(), 6u);
  EXPECT_EQ(error.source_line(), "let x y");
  EXPECT_STREQ(error.what(), "Unexpected identifier");
}

TEST_F(binding_errors_engine, FramesOfNestedCalls) {
  const Polyglot_error error =
      failure_of("function inner() { null.f(); }\nfunction outer() { inner(); }\nouter();", "n.js");
  EXPECT_EQ(error.type(), "TypeError");
  EXPECT_EQ(error.source(), "n.js");
  EXPECT_EQ(error.line(), 1u);
  EXPECT_EQ(error.backtrace(), (std::vector<std::string>{"outer(n.js:2)", "(n.js:3)"}));
}

TEST_F(binding_errors_engine, InternalFramesAreLeftOut) {
  // The source name "(internal)" marks the helper's frames for removal. The error is thrown inside
  // the helper, yet its location must be the line of the caller in c.js.
  ASSERT_EQ(eval("function helper() { throw new Error('deep'); }", nullptr, "(internal)"), poly_ok);
  const Polyglot_error error = failure_of("function caller() { helper(); }\ncaller();", "c.js");
  EXPECT_STREQ(error.what(), "deep");
  EXPECT_EQ(error.source(), "c.js");
  EXPECT_EQ(error.line(), 1u);
  EXPECT_EQ(error.backtrace(), std::vector<std::string>{"(c.js:2)"});
}

TEST_F(binding_errors_engine, HugeScriptMessagesAndLineNumbers) {
  // The script builds the long message itself, so the test source stays short while the whole path
  // from the engine to what() carries 200000 characters.
  const Polyglot_error huge = failure_of("throw new Error('x'.repeat(200000))", "h.js");
  EXPECT_EQ(std::string(huge.what()).size(), 200000u);
  EXPECT_EQ(huge.type(), "Error");

  // A thrown string can itself end in something that reads as a location. That location then wins
  // over the frame of the throw statement in l.js.
  const Polyglot_error kept = failure_of("throw 'at (a.js:2147483648)'", "l.js");
  EXPECT_EQ(kept.source(), "a.js");
  EXPECT_EQ(kept.line(), uint64_t{1} << 31);

  // Too large for 64 bits: the line stays unset there and comes from the script's frame.
  const Polyglot_error unset = failure_of("throw 'at (a.js:99999999999999999999999)'", "l.js");
  EXPECT_EQ(unset.source(), "l.js");
  EXPECT_EQ(unset.line(), 1u);
}

TEST_F(binding_errors_engine, FailedCallGivesTheLastErrorMessage) {
  int32_t value = 0;
  // A null value makes the call fail without raising a script exception, so the error has to take
  // its text from the engine's last error message and has no type.
  const poly_status status = poly_value_as_int32(thread_, nullptr, &value);
  ASSERT_EQ(status, poly_generic_failure);
  const Polyglot_error error(thread_, status);
  // rfind with position 0 tests for a prefix; only the start of the engine's message is relied on.
  EXPECT_EQ(std::string(error.what()).rfind("value must be not be null", 0), 0u) << error.what();
  EXPECT_FALSE(error.type());
}

TEST_F(binding_errors_engine, PendingStatusWithNothingPendingIsAGenericError) {
  try {
    const Polyglot_error error(thread_, int64_t{poly_pending_exception});
    FAIL() << "no error was pending";
  } catch (const Polyglot_error&) {
    FAIL() << "not a generic error";
  } catch (const Polyglot_generic_error& error) {
    EXPECT_STREQ(error.what(), "Error retrieving last exception in the polyglot library.");
  }
}

class binding_errors_exhaustion : public test::Engine_fixture {
 protected:
  // Replaces the unlimited context of the base fixture; a small heap makes the exhaustion quick
  // and independent of the machine's memory.
  void SetUp() override { create("-Xmx64m"); }
};

TEST_F(binding_errors_exhaustion, SmallAllocationsExhaustingTheHeapGiveAnEmptyMessage) {
  const poly_status status =
      eval("const all = []; for (;;) all.push({a: all.length, b: [1, 2, 3]});");
  ASSERT_EQ(status, poly_pending_exception);
  const Polyglot_error error(thread_, status);
  // The mark is set although the message is empty, so it cannot rest on the message text alone.
  // Callers must test the mark, since both display forms are empty too.
  EXPECT_TRUE(error.is_resource_exhausted());
  EXPECT_FALSE(error.is_interrupted());
  EXPECT_STREQ(error.what(), "");
  EXPECT_EQ(error.format(true), "");
  EXPECT_EQ(error.format(false), "");
}

}  // namespace
}  // namespace shcore::polyglot
