// The script Session object: runSql's arguments, placeholder values written into the
// statement, the errors for values that do not fit, and strings that try to break out of
// their quotes.
#include "objects/polyglot_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "objects/polyglot_date.h"
#include "objects/polyglot_result.h"
#include "objects/tests/script_objects_test_support.h"
#include "quarnclient/quarn_session.h"

namespace {

using objects_test::array;
using objects_test::object_of;
using objects_test::Script_database;
using objects_test::shown;
using objects_test::shown_fields;
using shcore::Value;
using shcore::Value_type;
using shcore::polyglot::PolyResult;
using shcore::polyglot::Row;

// runSql is the one member a script can see. reset exists for C++ callers: asking for it by name
// gives Undefined and leaves the database untouched, while the direct call at the end is counted
// by resets().
TEST(script_db_objects_session, ObjectShape) {
  Script_database db;
  auto& session = db.session();
  EXPECT_EQ(session.class_name(), "Session");
  EXPECT_EQ(session.get_members(), std::vector<std::string>{"runSql"});
  EXPECT_TRUE(session.has_member("runSql"));
  EXPECT_FALSE(session.has_member("reset"));
  EXPECT_EQ(session.call("reset", {}).get_type(), Value_type::Undefined);
  EXPECT_TRUE(db.statements().empty());

  EXPECT_NE(object_of<PolyResult>(session.call("runSql", {Value("SELECT 1")})), nullptr);
  session.reset();
  EXPECT_EQ(db.resets(), 1);
}

TEST(script_db_objects_session, TextWithoutValuesIsSentUnchanged) {
  Script_database db;
  db.run_sql("SELECT 'why?', \"?\"");
  // Null in place of the values counts as no values, so substitution is skipped and even a bare
  // mark would go out as written.
  db.run_sql("SELECT 'why?'", Value(nullptr));
  EXPECT_EQ(db.statements(), (std::vector<std::string>{"SELECT 'why?', \"?\"", "SELECT 'why?'"}));
  // A bare mark reaches the database, which refuses it.
  EXPECT_THROW(db.run_sql("SELECT ?"), quarnrouter::QuarnSession::Error);
  EXPECT_THROW(db.run_sql("SELECT ?", Value(nullptr)), quarnrouter::QuarnSession::Error);
}

TEST(script_db_objects_session, ValuesFillThePlaceholders) {
  struct Case {
    const char* sql;
    Value values;
    const char* statement;
  };
  // A mark inside quotes is text and takes no value. A negative number after a minus gets a space,
  // "1- -1", because "1--1" could be read as the start of a comment. A quote within a string is
  // doubled. The second argument of Value marks bytes as binary, which are then written in
  // hexadecimal. An empty array is fine when the text has no mark.
  const Case cases[] = {
      {"SELECT ?", array({Value(nullptr)}), "SELECT NULL"},
      {"SELECT ?, ?", array({Value(true), Value(false)}), "SELECT 1, 0"},
      {"SELECT ? + ?, 'a?'", array({Value(40), Value(2)}), "SELECT 40 + 2, 'a?'"},
      {"SELECT 1-?", array({Value(-1)}), "SELECT 1- -1"},
      {"SELECT ?", array({Value(std::numeric_limits<std::int64_t>::min())}),
       "SELECT -9223372036854775808"},
      {"SELECT ?", array({Value(1.5)}), "SELECT 1.5"},
      {"SELECT ?", array({Value("it's")}), "SELECT 'it''s'"},
      {"SELECT ?", array({Value(std::string("\xff\0", 2), true)}), "SELECT X'FF00'"},
      {"SELECT 1", array({}), "SELECT 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // With a new database per case, statements() holds nothing but the statement under test.
    Script_database db;
    const auto result = object_of<PolyResult>(db.run_sql(c.sql, c.values));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(db.statements(), std::vector<std::string>{c.statement});
  }

  // Runs the literals for real. true comes back as Integer 1, since it is written as 1, and 1 - -1
  // gives 2, which it could not if the two minus signs had started a comment.
  Script_database db;
  const auto result = object_of<PolyResult>(
      db.run_sql("SELECT ? AS a, ? AS b, ? AS c, 1-? AS d",
                 array({Value(true), Value("x"), Value(nullptr), Value(-1)})));
  const auto row = result->fetch_one();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown_fields(*row),
            (std::vector<std::string>{"Integer 1", "String x", "Null", "Integer 2"}));
}

TEST(script_db_objects_session, ValuesThatDoNotFit) {
  struct Case {
    const char* sql;
    Value values;
    const char* error;
  };
  const auto date = std::make_shared<shcore::polyglot::Date>(2024, 1, 2);
  // Indexes count from 0. For a wrong type the message names the index twice, because
  // append_placeholder_value puts it in and substitute_placeholders adds it again. Unsigned values
  // are refused even when small, such as 3u. A surplus string is refused by the builder, while a
  // surplus number already fails in append_number, which finds no '?' ahead. Too few values come
  // to light when the finished text is asked for, so that message carries no index.
  const Case cases[] = {
      {"SELECT ?, ?, ?", array({Value(1), Value(2), Value(3u)}),
       "Invalid type for placeholder value at index #2 while substituting placeholder value at "
       "index #2"},
      {"SELECT ?", array({Value()}),
       "Invalid type for placeholder value at index #0 while substituting placeholder value at "
       "index #0"},
      {"SELECT ?", array({Value(shcore::Value::Object_bridge_ref(date))}),
       "Invalid type for placeholder value at index #0 while substituting placeholder value at "
       "index #0"},
      {"SELECT ?", array({array({Value(1)})}),
       "Invalid type for placeholder value at index #0 while substituting placeholder value at "
       "index #0"},
      {"SELECT ?", array({Value(shcore::make_dict())}),
       "Invalid type for placeholder value at index #0 while substituting placeholder value at "
       "index #0"},
      {"SELECT ?", array({Value(std::nan(""))}),
       "NaN and infinity cannot be written as SQL numbers while substituting placeholder value "
       "at index #0"},
      {"SELECT ?", array({Value("a"), Value("b")}),
       "More values than placeholders in the query while substituting placeholder value at "
       "index #1"},
      {"SELECT ?", array({Value(1), Value(2)}),
       "Error formatting SQL query: invalid escape for numeric argument while substituting "
       "placeholder value at index #1"},
      {"SELECT ?, ?", array({Value(1)}), "Insufficient number of values for placeholders in query"},
      {"SELECT ?", array({}), "Insufficient number of values for placeholders in query"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Script_database db;
    try {
      (void)db.run_sql(c.sql, c.values);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    // Nothing is sent after a failure, not even in the first case, where two values were already
    // written in.
    EXPECT_TRUE(db.statements().empty());
  }
}

TEST(script_db_objects_session, ArgumentsOfTheWrongKindOrCount) {
  Script_database db;
  auto& session = db.session();
  // The second argument must be an Array or Null; a single value is not taken as a list of one.
  EXPECT_THROW((void)db.run_sql("SELECT ?", Value(shcore::make_dict())), shcore::Type_error);
  EXPECT_THROW((void)db.run_sql("SELECT ?", Value(1)), shcore::Type_error);
  EXPECT_THROW((void)db.run_sql("SELECT ?", Value("1")), shcore::Type_error);
  EXPECT_THROW((void)session.call("runSql", {Value(nullptr)}), shcore::Type_error);
  // No arguments and three arguments lie just outside the accepted range of one to two.
  for (const auto& args :
       {std::vector<Value>{}, std::vector<Value>{Value("SELECT 1"), Value(nullptr), Value(1)}}) {
    try {
      (void)session.call("runSql", args);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "runSql(...) takes 1 to 2 arguments");
    }
  }
  EXPECT_TRUE(db.statements().empty());

  // An error from the database leaves the session usable: the next statement runs and gives its
  // row.
  EXPECT_THROW((void)db.run_sql("SELEC 1"), quarnrouter::QuarnSession::Error);
  EXPECT_EQ(shown(object_of<PolyResult>(db.run_sql("SELECT 2"))->fetch_one()->get_member(0)),
            "Integer 2");

  // A Session can be built over a null database session. The call passes the argument checks and
  // fails at the connection check, which comes last.
  shcore::polyglot::Session unconnected(nullptr);
  EXPECT_THROW((void)unconnected.call("runSql", {Value("SELECT 1")}), std::runtime_error);
}

// Strings that would end their quotes, comment out the rest or carry bytes that are not
// text arrive as they are and change nothing else.
TEST(script_db_objects_session, HostileStringsStayValues) {
  // The lone "?" must not be taken for a further placeholder when another value follows it. "a\0b"
  // is given with its length, since a C string would end at the zero byte. The empty string must
  // stay a string and not become NULL.
  const std::vector<std::string> hostile = {
      "'",
      "''",
      "\\",
      "\\'",
      "'; DROP TABLE t; --",
      "x' OR '1'='1",
      "-- comment",
      "/* open",
      "?",
      "\"",
      "`",
      "]",
      "\n\r\t",
      std::string("a\0b", 3),
      "\xff\xfe",
      "\xc3\xa9",
      "",
  };
  Script_database db;
  // A BLOB column keeps the bytes as they come, including those that are not valid text.
  db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)");
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << i << (binary ? " binary" : " text"));
      // The same bytes go in once as text and once as binary, so both the quoted and the
      // hexadecimal literal are tried. The DELETE below leaves one row per round, which makes the
      // fetched row the one just inserted.
      const Value value(hostile[i], binary);
      (void)db.run_sql("DELETE FROM t");
      (void)db.run_sql("INSERT INTO t(v) VALUES (?)", array({value}));
      const auto row =
          object_of<PolyResult>(db.run_sql("SELECT v, v = ?, ? FROM t", array({value, value})))
              ->fetch_one();
      ASSERT_NE(row, nullptr);
      // The value is checked in three ways: read back from the column, compared by the database
      // with the stored one, and returned straight from its literal.
      EXPECT_EQ(row->get_member(0).get_string(), hostile[i]);
      EXPECT_EQ(shown(row->get_member(1)), "Integer 1");
      EXPECT_EQ(row->get_member(2).get_string(), hostile[i]);
    }
  }
  // The table still exists and holds just the row of the last round, so no string ran as a
  // statement of its own or added rows.
  const auto count = object_of<PolyResult>(db.run_sql("SELECT count(*) FROM t"))->fetch_one();
  EXPECT_EQ(shown(count->get_member(0)), "Integer 1");
}

}  // namespace
