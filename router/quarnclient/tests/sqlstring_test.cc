// Placeholder substitution: literals for each kind of value, placeholders the template
// really has, wrong counts, and hostile strings that must reach the database unchanged.
#include "quarnclient/sqlstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbclient_test_support.h"
#include "quarnclient/quarn.h"

namespace {

using quarnrouter::sqlstring;

TEST(dbclient_sqlstring, EachKindOfValueBecomesALiteral) {
  // Values fill the placeholders from left to right. A null pointer becomes NULL but an empty
  // string becomes '', the quote in it's is doubled, and the largest unsigned value keeps all its
  // digits instead of turning into -1.
  sqlstring q("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", 0);
  q << nullptr << "it's" << std::string("") << 2.5 << int64_t{-5}
    << std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(q.str(), "INSERT INTO t VALUES (NULL, 'it''s', '', 2.5, -5, 18446744073709551615)");
}

TEST(dbclient_sqlstring, DoublesReadBackAsTheSameReal) {
  struct Case {
    double value;
    const char* text;
  };
  // The ".0" or the exponent keeps the literal a real number. Written as 3, the value would be an
  // integer, and in SQLite 3 / 2 is 1 while 3.0 / 2 is 1.5. Negative zero keeps its sign.
  for (const Case& c : {Case{3.0, "3.0"}, Case{0.1, "0.1"}, Case{-0.5, "-0.5"}, Case{1e20, "1e20"},
                        Case{1.5e-20, "1.5e-20"}, Case{-0.0, "-0.0"}}) {
    sqlstring q("?", 0);
    q << c.value;
    EXPECT_EQ(q.str(), c.text);
  }
  // SQL has no literal for these values, and a bare word such as nan would be read as a name, so
  // the value is refused.
  for (double refused : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    sqlstring q("SELECT ?", 0);
    EXPECT_THROW(q << refused, std::invalid_argument);
  }
}

TEST(dbclient_sqlstring, BytesThatAreNotCleanTextBecomeABlobLiteral) {
  struct Case {
    std::string value;
    const char* text;
  };
  // A blob literal spells each byte as two hex digits: a, NUL and b give 610062. The bytes that
  // are not valid UTF-8 go the same way, while the last case is valid and stays quoted text.
  for (const Case& c : {Case{std::string("a\0b", 3), "X'610062'"}, Case{"\xff", "X'FF'"},
                        Case{"\xc0\xaf", "X'C0AF'"}, Case{"\xed\xa0\x80", "X'EDA080'"},
                        Case{"\xe2\x82", "X'E282'"}, Case{"\xf4\x90\x80\x80", "X'F4908080'"},
                        Case{"h\xc3\xa9llo \xf0\x9d\x84\x9e", "'h\xc3\xa9llo \xf0\x9d\x84\x9e'"}}) {
    sqlstring q("?", 0);
    q << c.value;
    EXPECT_EQ(q.str(), c.text);
  }
}

TEST(dbclient_sqlstring, QuotedTextAndCommentsHoldNoPlaceholders) {
  // Only two question marks count: the one after the brackets and the one after the line feed that
  // ends the comment. The doubled quote in the first literal does not close it. next_escape gives
  // 0 once none is left.
  sqlstring q("SELECT '?''?', \"?\", `?`, [?], ? -- ?\n, ? /* ? */", 0);
  EXPECT_EQ(q.next_escape(), '?');
  q << int64_t{1};
  EXPECT_EQ(q.next_escape(), '?');
  q << int64_t{2};
  EXPECT_EQ(q.next_escape(), 0);
  EXPECT_EQ(q.str(), "SELECT '?''?', \"?\", `?`, [?], 1 -- ?\n, 2 /* ? */");

  // An unclosed quote runs to the end.
  sqlstring open("SELECT 'a?", 0);
  EXPECT_EQ(open.next_escape(), 0);
  EXPECT_EQ(open.str(), "SELECT 'a?");
}

TEST(dbclient_sqlstring, WrongCountsAreErrors) {
  sqlstring too_many("SELECT ?", 0);
  too_many << int64_t{1};
  // With no placeholder left, both a further value and a further skip are refused.
  EXPECT_THROW(too_many << int64_t{2}, std::invalid_argument);
  EXPECT_THROW(too_many.consume_until_next_escape(), std::invalid_argument);

  sqlstring too_few("SELECT ?, ?", 0);
  too_few << int64_t{1};
  // An unfilled placeholder would reach the database as a parameter, so the text is not given out
  // at all.
  EXPECT_THROW((void)too_few.str(), std::invalid_argument);

  EXPECT_EQ(sqlstring("SELECT 1", 0).str(), "SELECT 1");
  // The second argument must be 0, even for a template without placeholders.
  EXPECT_THROW(sqlstring("SELECT 1", 1), std::invalid_argument);
}

// append writes its text as it is, without quoting. consume_until_next_escape steps over the
// current placeholder and gives the template text up to the next one, here " + " and then ", 'x'",
// which the caller appends itself.
TEST(dbclient_sqlstring, AppendAndConsumeFillOnePlaceholder) {
  sqlstring q("SELECT ? + ?, 'x'", 0);
  ASSERT_EQ(q.next_escape(), '?');
  q.append("42");
  q.append(q.consume_until_next_escape());
  ASSERT_EQ(q.next_escape(), '?');
  q.append("1");
  q.append(q.consume_until_next_escape());
  EXPECT_EQ(q.next_escape(), 0);
  EXPECT_EQ(q.str(), "SELECT 42 + 1, 'x'");
}

// Without the added space the text would read x--1, and the two dashes would start a comment. That
// would cut off the WHERE and let the UPDATE touch every row. The space is needed on both ways of
// filling.
TEST(dbclient_sqlstring, NegativeValueAfterMinusStartsNoComment) {
  sqlstring filled("UPDATE t SET x = x-? WHERE id = 5", 0);
  filled << int64_t{-1};
  EXPECT_EQ(filled.str(), "UPDATE t SET x = x- -1 WHERE id = 5");

  sqlstring appended("SELECT 3-?", 0);
  appended.append("-1");
  appended.append(appended.consume_until_next_escape());
  EXPECT_EQ(appended.str(), "SELECT 3- -1");
}

class dbclient_sqlstring_hostile : public ::testing::TestWithParam<std::string> {};

// The value is compared twice: here, byte for byte, and inside the database, where the same
// literal must match the one stored row. A value that broke out of its literal and dropped the
// table would make the second query fail.
TEST_P(dbclient_sqlstring_hostile, RoundTripsByteForByte) {
  const std::string& value = GetParam();
  dbclient_test::Connection conn = dbclient_test::open_memory();
  dbclient_test::run(conn.get(), "CREATE TABLE h(id INTEGER PRIMARY KEY, v TEXT)");

  sqlstring insert("INSERT INTO h(v) VALUES (?)", 0);
  insert << value;
  dbclient_test::run(conn.get(), insert.str());

  sqlstring select("SELECT v, (SELECT count(*) FROM h WHERE v = ?) FROM h", 0);
  select << value;
  EXPECT_EQ(dbclient_test::rows_of(conn.get(), select.str()),
            (std::vector<dbclient_test::Row>{{value, "1"}}));
}

// Values with a NUL need an explicit length, or they would end at it.
INSTANTIATE_TEST_SUITE_P(dbclient_sqlstring, dbclient_sqlstring_hostile,
                         ::testing::Values("'", "''", "\\", "\\'", "a'); DROP TABLE h; --", "?",
                                           "-- c", "/*", "*/", "\"", "`", "]", "[", "\n\r\t", "",
                                           " ", "x' OR '1'='1",
                                           "h\xc3\xa9llo \xe2\x9c\x93 \xf0\x9d\x84\x9e", "\xff\xfe",
                                           "\xc0\xaf", "\xed\xa0\x80", std::string("a\0b", 3),
                                           std::string("\0", 1), std::string("'\0'--", 5)));

}  // namespace
