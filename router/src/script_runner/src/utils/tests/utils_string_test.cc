/*
 * Checks the string helpers for formatting, replacing, splitting, joining, stripping, comparing,
 * quoting, random names, variable substitution and line wrapping. Most tests run a table whose
 * rows pair ordinary input with empty strings, missing delimiters and values right at a limit.
 * Related functions are held against each other: unquoting must undo quoting, and the view and
 * string forms of stripping must agree. Arguments that cannot give a meaningful result, such as a
 * line width of 0, must throw std::invalid_argument.
 */
#include "utils/utils_string.h"

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace shcore {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

TEST(shcore_strings, FormatAroundTheFirstBufferSize) {
  // A text of 255 characters needs 256 bytes with its closing NUL, so the lengths 254 to 256 lie
  // on both sides of a 256-byte buffer. The longer ones need another pass with more room.
  for (std::size_t length : {0, 1, 254, 255, 256, 300, 10000}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    EXPECT_EQ(str_format("%s", text.c_str()), text);
    // The second pass must see the same arguments as the first.
    EXPECT_EQ(str_format("%d<%s>%d", 7, text.c_str(), 9), "7<" + text + ">9");
  }
  // The width of 5 includes the decimal point, so 3.1 is filled up to 003.1, and the minus sign
  // pads "a" on the right.
  EXPECT_EQ(str_format("%05.1f|%-3s|%llX", 3.14159, "a", 255ULL), "003.1|a  |FF");
}

TEST(shcore_strings, FormatErrorThrows) {
  // No locale can encode a negative wide character, so the formatter fails.
  const wchar_t bad[] = {static_cast<wchar_t>(0x80000000), 0};
  try {
    (void)str_format("%ls", bad);
    FAIL() << "expected std::invalid_argument";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Could not format string");
  }
}

TEST(shcore_strings, Replace) {
  struct Case {
    const char *s, *from, *to, *expected;
  };
  // The scan runs left to right and continues behind each match, so "aaa" with "aa" replaced by
  // "b" gives "ba". Inserted text is not searched again: "baba" contains "ab" and still stays as
  // it is. An empty search text matches before each character and at the end, which turns "ab"
  // into "-a-b-".
  const Case cases[] = {
      {"aaa", "aa", "b", "ba"}, {"abc", "", "", "abc"},       {"ab", "", "-", "-a-b-"},
      {"", "", "-", "-"},       {"", "x", "y", ""},           {"a.b.c", ".", "::", "a::b::c"},
      {"xyz", "xyz", "", ""},   {"abab", "ab", "ba", "baba"}, {"no match", "zz", "q", "no match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " / " + c.from + " / " + c.to);
    EXPECT_EQ(str_replace(c.s, c.from, c.to), c.expected);
  }
}

TEST(shcore_strings, Split) {
  struct Case {
    const char* input;
    const char* separators;
    int maxsplit;
    bool compress;
    Lines expected;
  };
  // maxsplit counts cuts, not pieces: 1 gives two pieces, and the rest is left untouched as
  // "a,,b". A value of -1 sets no limit. Each character in separators cuts on its own. Compressing
  // merges a run of separators into one cut but still keeps an empty piece at the start or end, so
  // "," alone gives two. Empty input gives no pieces at all, unlike input without a separator,
  // which gives one.
  const Case cases[] = {
      {",a,,b", ",", -1, true, {"", "a", "b"}},
      {",a,,b", ",", -1, false, {"", "a", "", "b"}},
      {",a,,b", ",", 1, true, {"", "a,,b"}},
      {",a,,b", ",", 2, false, {"", "a", ",b"}},
      {",a,,b", ",", 0, false, {",a,,b"}},
      {"abc", ",", -1, false, {"abc"}},
      {"a,b,", ",", -1, false, {"a", "b", ""}},
      {"a,b,", ",", -1, true, {"a", "b", ""}},
      {"a,,", ",", -1, true, {"a", ""}},
      {"", ",", -1, false, {}},
      {"a b\tc", " \t", -1, false, {"a", "b", "c"}},
      {"a,b", "", -1, false, {"a,b"}},
      {",", ",", -1, true, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " max " + std::to_string(c.maxsplit) +
                 (c.compress ? " compress" : ""));
    EXPECT_EQ(str_split(c.input, c.separators, c.maxsplit, c.compress), c.expected);
  }
}

TEST(shcore_strings, Join) {
  const Lines parts{"a", "b", "c"};
  EXPECT_EQ(str_join(parts.begin(), parts.end(), ", "), "a, b, c");
  EXPECT_EQ(str_join(parts.begin(), parts.begin() + 1, ", "), "a");
  EXPECT_EQ(str_join(parts.begin(), parts.begin(), ", "), "");
  // The set iterates in sorted order, so the result is "y-z" although "z" was given first.
  const std::set<std::string> ordered{"z", "y"};
  EXPECT_EQ(str_join(ordered, "-"), "y-z");
}

TEST(shcore_strings, Strip) {
  struct Case {
    const char *s, *chars, *both, *left, *right;
  };
  // The characters form a set and not a prefix, so their order does not matter and runs of mixed
  // characters are removed. An empty set removes nothing.
  const Case cases[] = {
      {"  x  ", " ", "x", "x  ", "  x"},
      {"   ", " ", "", "", ""},
      {"", " ", "", "", ""},
      {"xyx", "", "xyx", "xyx", "xyx"},
      {"\t\r\na b\n", " \r\n\t", "a b", "a b\n", "\t\r\na b"},
      {"--a-b--", "-", "a-b", "a-b--", "--a-b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(str_strip_view(c.s, c.chars), c.both);
    EXPECT_EQ(str_lstrip_view(c.s, c.chars), c.left);
    EXPECT_EQ(str_rstrip_view(c.s, c.chars), c.right);
    EXPECT_EQ(str_strip(c.s, c.chars), c.both);
    EXPECT_EQ(str_lstrip(c.s, c.chars), c.left);
    EXPECT_EQ(str_rstrip(c.s, c.chars), c.right);
  }
  EXPECT_EQ(str_strip(" \t x \r\n"), "x");
}

TEST(shcore_strings, CaseInsensitiveTests) {
  EXPECT_TRUE(str_caseeq("Select", "SELECT"));
  EXPECT_FALSE(str_caseeq("Select", "SELECTS"));
  // The first argument is compared with each of the others, and one match is enough.
  EXPECT_TRUE(str_caseeq("utf8mb4", "latin1", "UTF8MB4", "ascii"));
  EXPECT_FALSE(str_caseeq("utf8", "latin1", "ascii"));
  // Only ASCII letters fold; other bytes compare exactly.
  EXPECT_FALSE(str_caseeq("\xC3\xA9", "\xC3\x89"));
  // These two characters differ only in the bit 0x20 that also separates upper from lower case, so
  // folding by that bit without checking for a letter would make them equal.
  EXPECT_FALSE(str_caseeq("[", "{"));
  EXPECT_TRUE(str_caseeq("", ""));

  EXPECT_TRUE(str_iendswith("script.JS", ".js"));
  EXPECT_TRUE(str_iendswith("module.MJS", ".js", ".mjs", ".cjs"));
  EXPECT_FALSE(str_iendswith("module.ts", ".js", ".mjs"));
  // A suffix longer than the text cannot match, while the empty suffix in the next line matches
  // any text.
  EXPECT_FALSE(str_iendswith("js", ".js"));
  EXPECT_TRUE(str_iendswith("x", ""));

  const char haystack[] = "Hello World";
  // The result points into the searched text itself, so it stays valid only as long as that text
  // does.
  EXPECT_EQ(str_casestr(haystack, "WORLD"), haystack + 6);
  EXPECT_EQ(str_casestr(haystack, "planet"), nullptr);
}

TEST(shcore_strings, QuoteAndUnquote) {
  struct Case {
    const char* text;
    char quote;
    const char* quoted;
  };
  // Both the quote character and the backslash are escaped with a backslash. Without the second
  // rule a text ending in a backslash would escape its own closing quote.
  const Case cases[] = {
      {"a'b", '\'', "'a\\'b'"}, {"a\\b", '\'', "'a\\\\b'"},
      {"", '"', "\"\""},        {"say \"hi\"\\", '"', "\"say \\\"hi\\\"\\\\\""},
      {"a`b", '`', "`a\\`b`"},  {"plain", '\'', "'plain'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quote_string(c.text, c.quote), c.quoted);
    EXPECT_EQ(unquote_string(c.quoted, c.quote), c.text);
  }
  // Without enclosing quotes only the escapes are undone.
  EXPECT_EQ(unquote_string("a\\'b", '\''), "a'b");
  // A single quote character cannot be the opening and the closing quote at once, so it is
  // returned unchanged, as is text with only an opening quote.
  EXPECT_EQ(unquote_string("'", '\''), "'");
  EXPECT_EQ(unquote_string("'abc", '\''), "'abc");
}

TEST(shcore_strings, QuoteSpan) {
  constexpr std::size_t npos = std::string::npos;
  struct Case {
    const char* s;
    std::size_t first, second;
  };
  // The pair holds the offsets of the opening and closing quote. A quote behind a backslash is
  // passed over: in \'a'b' the one at 1 is escaped, so the span is 3 to 5. Two backslashes escape
  // each other, and the quote after them counts. Text after an unclosed quote gives its offset and
  // npos, but a lone quote gives npos twice.
  const Case cases[] = {
      {"", npos, npos},    {"'", npos, npos},  {"'a'", 0, 2},
      {"x 'a' 'b'", 2, 4}, {"\\'a'b'", 3, 5},  {"'a\\'b'", 0, 5},
      {"\\\\'a'", 2, 4},   {"'open", 0, npos}, {"none", npos, npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    const auto span = get_quote_span('\'', c.s);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.second, c.second);
  }
}

TEST(shcore_strings, RandomString) {
  // Neighbouring characters must differ, so with two letters only the two alternating strings are
  // possible.
  const std::string two = get_random_string(10, "ab");
  EXPECT_TRUE(two == "ababababab" || two == "bababababa") << two;

  const char* alphabet = "abcdefABCDEF0123456789";
  for (int round = 0; round < 50; ++round) {
    const std::string name = get_random_string(10, alphabet);
    ASSERT_EQ(name.size(), 10U);
    for (std::size_t i = 0; i < name.size(); ++i) {
      ASSERT_NE(std::strchr(alphabet, name[i]), nullptr) << name;
      if (i > 0) {
        ASSERT_NE(name[i], name[i - 1]) << name;
      }
    }
  }
  // A single character has no neighbour, so an alphabet of one letter is enough, and a length of 0
  // needs no alphabet.
  EXPECT_EQ(get_random_string(1, "a"), "a");
  EXPECT_EQ(get_random_string(0, ""), "");
  // Alphabets that cannot satisfy the neighbour rule are refused instead of looping.
  EXPECT_THROW((void)get_random_string(2, "a"), std::invalid_argument);
  EXPECT_THROW((void)get_random_string(2, "aaa"), std::invalid_argument);
  EXPECT_THROW((void)get_random_string(1, ""), std::invalid_argument);
  EXPECT_THROW((void)get_random_string(1, nullptr), std::invalid_argument);
}

TEST(shcore_strings, ClearBuffer) {
  char buffer[] = "secret";
  // The size leaves out the closing NUL, so exactly the six letters are overwritten. The check
  // builds its string with an explicit length, since zero bytes would otherwise end it at once.
  clear_buffer(buffer, sizeof buffer - 1);
  EXPECT_EQ(std::string(buffer, sizeof buffer - 1), std::string(6, '\0'));
  std::string password = "hunter2";
  clear_buffer(password);
  EXPECT_TRUE(password.empty());
}

TEST(shcore_strings, SubstituteVariables) {
  struct Case {
    const char *s, *begin, *end, *expected;
    Lines names;
  };
  // With an empty end marker a name runs as long as letters, digits and underscores follow, so
  // "$b_1-" gives b_1, and a final "$" asks for the empty name. With an end marker that never
  // comes, the begin marker is dropped, the rest stays as text, and the callback is not called for
  // it.
  const Case cases[] = {
      {"x=$v y", "$", "", "x=<v> y", {"v"}},
      {"$a$b_1-$", "$", "", "<a><b_1>-<>", {"a", "b_1", ""}},
      {"${host}:${port}", "${", "}", "<host>:<port>", {"host", "port"}},
      {"a ${open b", "${", "}", "a open b", {}},
      {"${x} ${rest", "${", "}", "<x> rest", {"x"}},
      {"no vars", "${", "}", "no vars", {}},
      {"", "$", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    Lines seen;
    const std::string result = str_subvars(
        c.s,
        [&](const std::string& name) {
          // Recording the names checks that the callback runs once per variable and from left to
          // right, which the result alone would not prove.
          seen.push_back(name);
          return "<" + name + ">";
        },
        c.begin, c.end);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(seen, c.names);
  }
  EXPECT_THROW((void)str_subvars(
                   "abc", [](const std::string&) { return ""; }, "", ""),
               std::invalid_argument);
}

TEST(shcore_strings, BreakIntoLines) {
  struct Case {
    const char* text;
    std::size_t width;
    Lines expected;
  };
  // The width is the longest line allowed, except that a word which is longer stays whole. A
  // newline ends the line and the count starts again: after "ab", the text "cd ef gh" has exactly
  // 8 characters and fits, while "cd ef ghi" has 9 and is broken. A leading space gives an empty
  // first line, but a final newline adds no empty last one.
  const Case cases[] = {
      {"one two three", 5, {"one", "two", "three"}},
      {"extraordinary word here", 5, {"extraordinary", "word", "here"}},
      {"unbreakable", 4, {"unbreakable"}},
      {"short", 10, {"short"}},
      {"", 3, {}},
      {"a\nb", 10, {"a", "b"}},
      {"ab\ncd ef gh", 8, {"ab", "cd ef gh"}},
      {"ab\ncd ef ghi", 8, {"ab", "cd ef", "ghi"}},
      {" lead word", 3, {"", "lead", "word"}},
      {"a b c", 1, {"a", "b", "c"}},
      {"end\n", 10, {"end"}},
      {"x\ty\tz", 3, {"x", "y\tz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    EXPECT_EQ(str_break_into_lines(c.text, c.width), c.expected);
  }
  EXPECT_THROW((void)str_break_into_lines("text", 0), std::invalid_argument);
}

}  // namespace
}  // namespace shcore
