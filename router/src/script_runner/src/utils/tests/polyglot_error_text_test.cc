// The error-text matchers against the regular expressions they stand for, run with std::regex
// on the same inputs, and on texts far longer than std::regex can take.

#include "utils/polyglot_error_text.h"

#include <cstdint>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace shcore::polyglot {
namespace {

// Hand-written matchers are compared with std::regex as the reference: each result is turned into
// a list of strings, or nothing, so that a differing group and a differing verdict fail the same
// comparison. Chosen texts and then random ones go through all the expressions. Texts too long for
// std::regex are checked against known results instead. The splitting of a whole backtrace is
// tested last, against written expectations and against a second version built on the regular
// expression.
constexpr auto k_flags = std::regex::ECMAScript | std::regex::icase | std::regex::optimize;

// The groups of a whole-text match, or nothing.
using Groups = std::optional<std::vector<std::string>>;

// The whole text must match, not just a part of it. `wanted` lists the group numbers to return, in
// the order in which the matcher's own parts are listed.
Groups regex_groups(const std::regex& pattern, const std::string& text,
                    const std::vector<int>& wanted) {
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return std::nullopt;
  std::vector<std::string> groups;
  for (int group : wanted) groups.push_back(match[group]);
  return groups;
}

Groups frame_groups(const std::string& text) {
  const auto match = match_frame_line(text);
  if (!match) return std::nullopt;
  return std::vector<std::string>{std::string(match->function), std::string(match->location)};
}

Groups error_groups(const std::string& text) {
  const auto match = match_error_text(text);
  if (!match) return std::nullopt;
  return std::vector<std::string>{std::string(match->type), std::string(match->rest)};
}

// The matcher gives no column, so the reference leaves out its groups 3 and 4, the column and the
// optional end of a range such as "6-9".
Groups syntax_groups(const std::string& text) {
  const auto match = match_syntax_error_rest(text);
  if (!match) return std::nullopt;
  return std::vector<std::string>{std::string(match->source), std::string(match->line),
                                  std::string(match->message)};
}

Groups location_groups(const std::string& text) {
  const auto match = match_source_location(text);
  if (!match) return std::nullopt;
  return std::vector<std::string>{std::string(match->source), std::string(match->line)};
}

// Ties a matcher to its expression. `groups` must name the groups in the order the adapter returns
// them: for "syntax", 1, 2 and 5 are source, line and message.
struct Shape {
  const char* name;
  std::regex pattern;
  std::vector<int> groups;
  Groups (*matcher)(const std::string&);
};

const std::vector<Shape>& shapes() {
  // Static so that the expressions are compiled once and not for each of the thousands of texts.
  // They ignore case, so "<JS>" matches "[a-z]+" as well.
  static const std::vector<Shape> all = {
      {"frame", std::regex(R"(<[a-z]+> (.*?)\((.+:\d+):.*\).*)", k_flags), {1, 2}, frame_groups},
      {"error", std::regex(R"((\w*Error):\s(.*))", k_flags), {1, 2}, error_groups},
      {"syntax", std::regex(R"((.*):(\d+):(\d+)(-\d+)?\s(.*))", k_flags), {1, 2, 5}, syntax_groups},
      {"location", std::regex(R"(^.*?\((.+):(\d+)\)$)", k_flags), {1, 2}, location_groups},
  };
  return all;
}

// Every text goes to all the shapes, including those it was not written for, which also checks
// that the matchers reject what the expressions reject.
void expect_same_as_regex(const std::string& text) {
  for (const Shape& shape : shapes()) {
    EXPECT_EQ(shape.matcher(text), regex_groups(shape.pattern, text, shape.groups))
        << shape.name << " on \"" << text << "\"";
  }
}

TEST(binding_errors_text, ChosenTextsMatchAsTheRegularExpressionsDo) {
  // Several texts have more than one possible split, and the matcher must choose the same one. In
  // "<js> a(b(c:1:2) d:3:4)" the function is the shortest, "a", and the location the longest,
  // "b(c:1:2) d:3". Line breaks matter too: "Error:\nx" matches because the break is the white
  // space after the colon, but "Error: a\nb" does not because a dot stops at a break.
  const std::vector<std::string> texts = {
      "",
      "TypeError: x is not a function",
      "typeerror: x",
      "TYPEERROR: x",
      "Error: six!",
      "Error:x",
      "Error:\tx",
      "Error:\nx",
      "Error:\rx",
      "Error: a\nb",
      "MyError1_Error: y",
      "rror: x",
      "Error : x",
      "Error: ",
      "x Error: y",
      "SyntaxError: main.js:3:7 Expected ; but found x",
      "SyntaxError: s.js:2:6 Unexpected identifier",
      "SyntaxError: a:b:1:2-3 msg",
      "SyntaxError: a:1:2-x msg",
      "SyntaxError: a:1:2- msg",
      "SyntaxError: a:1:2:3:4 m:5:6 n",
      "SyntaxError: :1:2 m",
      "SyntaxError: a:1:2\nm",
      "SyntaxError: a\n:1:2 m",
      "syntaxerror: a:1:2 m",
      "main.js:3:7 Expected ; but found x",
      "a:1:2 ",
      "a:1:2",
      "a:1:2\t\tb",
      "<js> f(t.js:1:5)",
      "<js> :program(t.js:2:7)",
      "<JS> F(T.JS:1:5)",
      "<js> (t.js:3:1)",
      "<js> a(b(c:1:2) d:3:4)",
      "<js> f(x:1:2)tail",
      "<js> f(x:1:)",
      "<js> f(x:1:2",
      "<js> f(:1:2)",
      "<js> f((internal):1:2)",
      "<js> f((internal)/x.js:9:1)",
      "<js>f(t.js:1:2)",
      "<> f(t.js:1:2)",
      "<j1> f(t.js:1:2)",
      "<js> f(t.js:1:2)\r",
      " <js> f(t.js:1:2)",
      "<js> f(a:1:2:3:4)",
      "<js> f(a(b:1:2(c:3:4)",
      "at f (t.js:1)",
      "(t.js:2)",
      "x (a:99999999999)",
      "((a:1)",
      "(:1)",
      "(a:)",
      "(a:1) ",
      "(a:1)\n",
      "a(b)(c:12)",
      "(a\rb:1)",
  };
  for (const std::string& text : texts) expect_same_as_regex(text);
}

TEST(binding_errors_text, RandomShortTextsMatchAsTheRegularExpressionsDo) {
  // Texts made of the patterns' own pieces, so that near misses are common.
  const std::vector<std::string> pieces = {
      "<",  ">",  "js", " ",     "(",     ")",      ":", "1", "23", "-",
      "\n", "\r", "\t", "Error", "error", "Syntax", "a", "_", "^",  "(internal)"};
  // The fixed seed gives the same texts in every run with the same library, so a failure can be
  // repeated.
  std::mt19937 random(20261227);
  // Both bounds are inclusive, hence the size less one. The length below may be 0, which tests the
  // empty text as well.
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += pieces[piece(random)];
    expect_same_as_regex(text);
    // Stops at the first text that differs, so that one mistake does not print thousands of
    // failures.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(binding_errors_text, TextsOfTwoHundredKilobytesParse) {
  const std::string long_message = "Error: " + std::string(200000, 'x');
  const auto error = match_error_text(long_message);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->rest.size(), 200000u);

  const std::string long_frame = "<js> " + std::string(200000, 'f') + "(t.js:12:5)";
  const auto frame = match_frame_line(long_frame);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->function.size(), 200000u);
  // The location ends at the line number; the column 5 is dropped.
  EXPECT_EQ(frame->location, "t.js:12");

  // Many candidate positions for every group.
  std::string crowded = "<js> ";
  for (int i = 0; i < 40000; ++i) crowded += "(a:1:";
  crowded += ")";
  const auto crowded_frame = match_frame_line(crowded);
  ASSERT_TRUE(crowded_frame);
  // The shortest function name ends at the first parenthesis, directly after "<js> ", so it is
  // empty. With 40000 openings and as many colons, trying every pair would take over a billion
  // steps, so this also guards against quadratic matching.
  EXPECT_EQ(crowded_frame->function, "");

  std::string colons = "SyntaxError: ";
  for (int i = 0; i < 40000; ++i) colons += "a:1:";
  // A number is always followed by ":a" here and never by a second number, so no line and column
  // pair exists. The matcher has to rule out all 40000 candidates before it fails.
  EXPECT_FALSE(match_syntax_error_rest(colons));
  EXPECT_TRUE(match_source_location("(" + std::string(200000, 'a') + ":7)"));
}

TEST(binding_errors_text, LineNumbersUpToSixtyFourBits) {
  EXPECT_EQ(parse_line_number("2"), 2u);
  EXPECT_EQ(parse_line_number("2147483648"), uint64_t{1} << 31);
  EXPECT_EQ(parse_line_number("18446744073709551615"), UINT64_MAX);
  // One more than the largest 64-bit value gives nothing, rather than wrapping round to 0. Empty
  // text gives nothing too.
  EXPECT_EQ(parse_line_number("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_line_number("99999999999999999999999"), std::nullopt);
  EXPECT_EQ(parse_line_number(""), std::nullopt);
}

// What filter_backtrace gives, built again from the frame expression with std::regex.
std::vector<std::string> regex_frames(const std::string& text, bool skip_first) {
  static const std::regex frame(R"(<[a-z]+> (.*?)\((.+:\d+):.*\).*)", k_flags);
  std::vector<std::string> frames;
  std::size_t begin = 0;
  bool first = true;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // The last line may lack a line break. When the text does end in one, the loop stops there and
    // adds no empty line.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    // The exchange clears the flag on the first pass, so only the very first line can be skipped.
    if (std::exchange(first, false) && skip_first) continue;
    std::smatch match;
    // Tests the location and not the function name, so "hidden((internal):3:1)" is dropped while a
    // function of a script file stays whatever it is called.
    if (std::regex_match(line, match, frame) && !match[2].str().starts_with("(internal)")) {
      frames.push_back(match[1].str() + "(" + match[2].str() + ")");
    }
  }
  return frames;
}

// A column of -1 with an empty source line stands for a text without a caret. A column of 0 is a
// real position, a caret at the start of its line.
struct Filter_case {
  const char* description;
  std::string text;
  std::vector<std::string> frames;
  std::string first_line;
  int64_t column;
  std::string source_line;
};

TEST(binding_errors_text, FilterSplitsFramesFirstLineAndCaret) {
  // The column is the number of spaces before the caret. The source line is the last line before
  // it that is not a frame, and the first line of the text does not count: "m\n^" gives column 0
  // and an empty source line.
  const std::vector<Filter_case> cases = {
      {"syntax error with source line and caret",
       "SyntaxError: s.js:2:6 Unexpected identifier\nlet x y\n      ^",
       {},
       "SyntaxError: s.js:2:6 Unexpected identifier",
       6,
       "let x y"},
      {"caret at eight", "msg\nsource line\n        ^", {}, "msg", 8, "source line"},
      {"frames, internal ones dropped",
       "Error: x\n<js> inner(t.js:1:20)\n<js> hidden((internal):3:1)\n<js> :program(t.js:3:1)\n",
       {"inner(t.js:1)", ":program(t.js:3)"},
       "Error: x",
       -1,
       ""},
      {"caret after frames takes the last plain line",
       "m\nfirst\n<js> f(a.js:1:1)\nsecond\n<js> g(a.js:2:1)\n  ^",
       {"f(a.js:1)", "g(a.js:2)"},
       "m",
       2,
       "second"},
      {"caret with no plain line before it", "m\n^", {}, "m", 0, ""},
      {"single line", "only", {}, "only", -1, ""},
  };
  for (const Filter_case& c : cases) {
    SCOPED_TRACE(c.description);
    std::string first_line;
    int64_t column = -1;
    std::string source_line;
    EXPECT_EQ(filter_backtrace(c.text, &first_line, &column, &source_line), c.frames);
    EXPECT_EQ(first_line, c.first_line);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(source_line, c.source_line);
    // With the outputs given, the first line goes to first_line and is not examined as a frame, so
    // the reference skips it as well.
    EXPECT_EQ(filter_backtrace(c.text, &first_line, &column, &source_line),
              regex_frames(c.text, true));
    // Without the outputs every line is examined, carets are simply dropped.
    EXPECT_EQ(filter_backtrace(c.text, nullptr, nullptr, nullptr), regex_frames(c.text, false));
  }
}

TEST(binding_errors_text, FilterTakesAFrameLineOfTwoHundredKilobytes) {
  const std::string trace = "<js> " + std::string(200000, 'g') + "(big.js:4:1)\n<js> f(a.js:1:1)";
  const auto frames = filter_backtrace(trace, nullptr, nullptr, nullptr);
  // Without a first_line output the opening line is an ordinary one, so the long frame on it is
  // kept as the first result.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], std::string(200000, 'g') + "(big.js:4)");
  EXPECT_EQ(frames[1], "f(a.js:1)");
}

}  // namespace
}  // namespace shcore::polyglot
