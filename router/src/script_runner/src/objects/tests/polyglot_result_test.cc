// The script Result object over statements run by a script Session: rows one at a time, all
// at once and as maps, further result sets, statements without rows, and failures.
#include "objects/polyglot_result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/tests/script_objects_test_support.h"
#include "quarnclient/quarn_session.h"

namespace {

using objects_test::object_of;
using objects_test::Script_database;
using objects_test::shown;
using objects_test::shown_fields;
using shcore::Value;
using shcore::Value_type;
using shcore::polyglot::PolyResult;
using shcore::polyglot::Row;

// Gives each test its own database with a table t of three rows. The test framework builds a new
// fixture per test, so rows inserted or results left unread by one test do not reach the next.
class script_db_objects_result : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.execute(
        "CREATE TABLE t(x INT, name VARCHAR(10));"
        " INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  }

  // shown() of the fields of a fetchOne result, or "(null)".
  static std::vector<std::string> fetched(PolyResult& result) {
    // Goes through call, as a script would. A missing row and a value that is no Row give
    // different texts, so a failed comparison shows which of them happened.
    const Value value = result.call("fetchOne", {});
    if (value.get_type() == Value_type::Null) return {"(null)"};
    const auto row = object_of<Row>(value);
    return row != nullptr ? shown_fields(*row) : std::vector<std::string>{"(not a row)"};
  }

  Script_database db_;
};

TEST_F(script_db_objects_result, FetchOneThenFetchAll) {
  const auto result = db_.result("SELECT x, name FROM t ORDER BY x");
  EXPECT_EQ(result->class_name(), "Result");
  EXPECT_EQ(result->get_members(),
            (std::vector<std::string>{"fetchOne", "fetchAll", "fetchOneObject", "nextResult"}));
  EXPECT_EQ(fetched(*result), (std::vector<std::string>{"Integer 1", "String one"}));

  const Value rest = result->call("fetchAll", {});
  // Stops the test if this is no Array, since the loop below dereferences it. The first row is
  // already taken, so two remain.
  ASSERT_EQ(rest.get_type(), Value_type::Array);
  std::vector<std::vector<std::string>> rows;
  for (const Value& row : *rest.as_array()) rows.push_back(shown_fields(*object_of<Row>(row)));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Integer 2", "String two"},
                                                         {"Integer 3", "String three"}}));

  // Two rounds show that the end of the rows is lasting: the single fetches go on giving Null and
  // fetchAll an empty Array, without an error.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fetched(*result), std::vector<std::string>{"(null)"});
    EXPECT_EQ(result->call("fetchAll", {}).as_array()->size(), 0u);
    EXPECT_EQ(result->call("fetchOneObject", {}).get_type(), Value_type::Null);
  }
}

// Both columns labelled a stay in the Row, which keeps fields by position, but a map has room for
// one of them. fetchOneObject reads the second row here, so a is 2 and not "two", b is 2 * 10 =
// 20, and the map has two entries for three columns.
TEST_F(script_db_objects_result, FetchOneObjectKeepsTheFirstOfEqualLabels) {
  const auto result = db_.result("SELECT x AS a, name AS a, x * 10 AS b FROM t ORDER BY x");
  const auto row = object_of<Row>(result->call("fetchOne", {}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown_fields(*row),
            (std::vector<std::string>{"Integer 1", "String one", "Integer 10"}));

  const Value object = result->call("fetchOneObject", {});
  ASSERT_EQ(object.get_type(), Value_type::Map);
  const auto& map = *object.as_map();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(shown(map.at("a")), "Integer 2");
  EXPECT_EQ(shown(map.at("b")), "Integer 20");
}

TEST_F(script_db_objects_result, ArgumentsAreIgnoredAndOtherNamesUndefined) {
  const auto result = db_.result("SELECT x FROM t ORDER BY x");
  // Surplus arguments are dropped without an error. The misspelt fetchone after it must not use up
  // a row, which is why the last fetch still expects row 2.
  const Value row = result->call("fetchOne", {Value(5), Value("x")});
  EXPECT_EQ(shown_fields(*object_of<Row>(row)), std::vector<std::string>{"Integer 1"});
  EXPECT_EQ(result->call("fetchone", {}).get_type(), Value_type::Undefined);
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"Integer 2"});
}

TEST_F(script_db_objects_result, StatementWithoutResultSet) {
  // A statement without rows still gives a Result. It behaves like one read to its end, has no
  // column names and has no further set.
  const auto result = db_.result("INSERT INTO t VALUES (4, 'four')");
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"(null)"});
  EXPECT_EQ(result->call("fetchAll", {}).as_array()->size(), 0u);
  EXPECT_EQ(result->call("fetchOneObject", {}).get_type(), Value_type::Null);
  EXPECT_TRUE(result->get_column_names().empty());
  EXPECT_FALSE(result->call("nextResult", {}).as_bool());

  // A PolyResult can also be built over a null database result and then answers in the same way.
  PolyResult none(nullptr);
  EXPECT_EQ(fetched(none), std::vector<std::string>{"(null)"});
  EXPECT_FALSE(none.call("nextResult", {}).as_bool());
}

TEST_F(script_db_objects_result, NextResultMovesToTheNextSetAndItsLabels) {
  const auto result =
      db_.result("SELECT x FROM t WHERE x = 1; SELECT name AS n, x AS m FROM t WHERE x = 2");
  EXPECT_EQ(result->get_column_names(), std::vector<std::string>{"x"});
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"Integer 1"});

  // The move must replace the cached labels as well as the rows. Rows fetched from now on answer
  // to n and m, and x, the label of the first set, gives Undefined.
  EXPECT_TRUE(result->call("nextResult", {}).as_bool());
  EXPECT_EQ(result->get_column_names(), (std::vector<std::string>{"n", "m"}));
  const auto row = object_of<Row>(result->call("fetchOne", {}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown(row->get_member("n")), "String two");
  EXPECT_EQ(shown(row->get_member("m")), "Integer 2");
  EXPECT_EQ(shown(row->get_member("x")), "Undefined");
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"(null)"});

  // Past the last set nextResult gives false, and fetching goes on giving Null instead of
  // returning to an earlier set.
  EXPECT_FALSE(result->call("nextResult", {}).as_bool());
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"(null)"});
}

TEST_F(script_db_objects_result, FailureWhileReadingRowsComesOutOfTheFetch) {
  // Rows come in the order they were inserted; the third fails.
  const auto result =
      db_.result("SELECT CASE WHEN x = 3 THEN abs(-9223372036854775808) ELSE x END FROM t");
  // The smallest 64-bit integer has no positive counterpart, as the largest is
  // 9223372036854775807, so abs() overflows for x = 3. Opening the result and reading the first
  // row still succeed. fetchAll reaches the failing row after reading row 2 and throws the
  // database error instead of returning a partial Array.
  EXPECT_EQ(fetched(*result), std::vector<std::string>{"Integer 1"});
  EXPECT_THROW((void)result->call("fetchAll", {}), quarnrouter::QuarnSession::Error);
}

}  // namespace
