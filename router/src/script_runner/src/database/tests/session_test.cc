// Database sessions and their results over an in-memory database: streamed and buffered
// reading, result sets, attributes, warnings, tracking, pre-fetching and failures.
#include "database/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "database/result.h"
#include "database/tests/database_test_support.h"
#include "objects/polyglot_date.h"
#include "quarnclient/quarn_session.h"

namespace {

using quarnrouter::QuarnSession;
using script_runner::db::IRow;
using script_runner::db::Warning;
using shcore::Value;
using shcore::polyglot::database::DbResult;
using shcore::polyglot::database::Query_attribute;
using shcore::polyglot::database::Session;

// Fails the statement on the row where x is 3.
constexpr const char* k_fails_on_third_row =
    "SELECT CASE WHEN x = 3 THEN abs(-9223372036854775808) ELSE x END FROM t";

// Each test gets its own fixture object, and so its own connection and a table t holding just the
// rows 1, 2 and 3. Counts in the tests build on those three rows, and rows inserted by one test
// are not seen by another.
class db_session : public ::testing::Test {
 protected:
  void SetUp() override {
    database_test::run(conn_.get(),
                       "CREATE TABLE t(x INT, name VARCHAR(10));"
                       " INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  }

  // Passes the length explicitly, since the session takes a pointer and a size. The flag chooses
  // between rows stored up front (true) and rows read as they are fetched (false).
  std::shared_ptr<DbResult> query(const std::string& sql, bool buffered) {
    return session_->query(sql.data(), sql.size(), buffered);
  }

  // The first column of every remaining row, as text.
  static std::vector<std::string> column0(script_runner::db::IResult& result) {
    // Consumes the result up to its end, so a second call gives an empty list unless the result
    // was rewound. Values are compared as text, which lets integer and string columns share one
    // helper.
    std::vector<std::string> values;
    while (const IRow* row = result.fetch_one()) values.push_back(row->get_as_string(0));
    return values;
  }

  // Takes one row, so repeated calls walk through the result. "(end)" keeps a finished result
  // apart from a NULL value, which reads as "NULL".
  static std::string first_value(script_runner::db::IResult& result) {
    const IRow* row = result.fetch_one();
    return row == nullptr ? "(end)" : row->get_as_string(0);
  }

  // Must stay ahead of session_, which is built from the raw pointer of this connection. Members
  // are destroyed in reverse order, so the session goes while the connection still exists.
  database_test::Connection conn_ = database_test::open_memory();
  std::shared_ptr<Session> session_ = std::make_shared<Session>(conn_.get());
};

const std::vector<std::string> k_three = {"1", "2", "3"};

TEST_F(db_session, StreamedAndBufferedResults) {
  // Both modes must look the same to a caller, so one set of expectations serves for both.
  for (const bool buffered : {false, true}) {
    const auto result = query("SELECT x, name FROM t ORDER BY x", buffered);
    EXPECT_TRUE(result->has_resultset());
    ASSERT_EQ(result->get_metadata().size(), 2u);
    EXPECT_EQ(result->get_metadata()[1]->get_column_label(), "name");
    const IRow* row = result->fetch_one();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->get_int(0), 1);
    EXPECT_EQ(row->get_string(1), "one");
    // The first row was already taken by fetch_one, so only 2 and 3 remain. The fetched count
    // below covers both ways of reading: 1 + 2 = 3.
    EXPECT_EQ(column0(*result), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(result->get_fetched_row_count(), 3u);
    // Fetching past the end keeps answering null and does not raise an error.
    EXPECT_EQ(result->fetch_one(), nullptr);
    EXPECT_EQ(result->get_affected_row_count(), 0u);
  }
  // The interface runs SQL streamed.
  const auto streamed = std::static_pointer_cast<script_runner::db::ISession>(session_)->run_sql(
      "SELECT x FROM t ORDER BY x");
  EXPECT_EQ(column0(*streamed), k_three);
}

TEST_F(db_session, StatementWithoutResultSet) {
  const auto result = query("INSERT INTO t VALUES (4, 'four'), (5, 'five')", false);
  EXPECT_FALSE(result->has_resultset());
  EXPECT_EQ(result->fetch_one(), nullptr);
  EXPECT_TRUE(result->get_metadata().empty());
  EXPECT_EQ(result->get_affected_row_count(), 2u);
  // The two new rows follow the three from SetUp, so the last one has the id 5, although t
  // declares no auto-increment column.
  EXPECT_EQ(result->get_auto_increment_value(), 5u);
  EXPECT_EQ(result->get_info(), "");

  // Matches just the rows 4 and 5 inserted above, hence two affected rows. An UPDATE also fills in
  // the info text, which stayed empty for the INSERT.
  const auto updated = query("UPDATE t SET name = 'x' WHERE x > 3", true);
  EXPECT_EQ(updated->get_affected_row_count(), 2u);
  EXPECT_EQ(updated->get_info(), "Rows updated: 2  Warnings: 0");
}

// A stored result loses its unread rows here just as a streamed one does. Only rows copied with
// buffer() survive a later statement, as BufferedRowsOutliveTheStatementAndRewind shows.
TEST_F(db_session, NewStatementEndsAnEarlierUnreadResult) {
  for (const bool buffered : {false, true}) {
    const auto earlier = query("SELECT x FROM t ORDER BY x", buffered);
    // Reading one of three rows first proves that the null below comes from the new statement and
    // not from the natural end of the rows.
    EXPECT_EQ(first_value(*earlier), "1");
    session_->execute("SELECT 1", 8);
    EXPECT_EQ(earlier->fetch_one(), nullptr);
  }
}

TEST_F(db_session, SeveralResultSets) {
  const auto result = query("SELECT 1; INSERT INTO t VALUES (7, 'seven'); SELECT 'a', 'b'", false);
  EXPECT_EQ(column0(*result), std::vector<std::string>{"1"});
  // True means that another statement's outcome is now current, not that it has rows: the INSERT
  // in the middle counts as a step, and has_resultset tells the two cases apart.
  ASSERT_TRUE(result->next_resultset());
  EXPECT_FALSE(result->has_resultset());
  // No columns are left from the set before.
  EXPECT_TRUE(result->get_metadata().empty());
  EXPECT_EQ(result->fetch_one(), nullptr);
  ASSERT_TRUE(result->next_resultset());
  EXPECT_EQ(result->get_metadata().size(), 2u);
  const IRow* row = result->fetch_one();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->get_string(1), "b");
  EXPECT_FALSE(result->next_resultset());
  // Asking again after the last set stays false.
  EXPECT_FALSE(result->next_resultset());
}

// Both results share one connection, and each has a second statement pending. Running the later
// one ends the older, whose next_resultset must then answer false without advancing the
// connection. Otherwise the later result would already stand at "4" when its first value is read.
TEST_F(db_session, OlderResultDoesNotMoveALaterStatement) {
  const auto older = query("SELECT 1; SELECT 2", false);
  const auto later = query("SELECT 3; SELECT 4", false);
  EXPECT_FALSE(older->next_resultset());
  EXPECT_EQ(first_value(*later), "3");
  ASSERT_TRUE(later->next_resultset());
  EXPECT_EQ(first_value(*later), "4");
}

TEST_F(db_session, StreamedQueryUdfDeliversEveryRow) {
  // The run itself reads the first row ahead, which is why an error in that row is thrown by
  // query_udf and not by the first fetch. The row read ahead must still be delivered, so all three
  // values are expected.
  const auto result = session_->query_udf("SELECT x FROM t ORDER BY x", false);
  EXPECT_EQ(column0(*result), k_three);
  EXPECT_EQ(result->fetch_one(), nullptr);

  // An error producing the first row comes out of the run.
  EXPECT_THROW((void)session_->query_udf(
                   "SELECT CASE WHEN x = 1 THEN abs(-9223372036854775808) ELSE x END FROM t"
                   " ORDER BY x",
                   false),
               QuarnSession::Error);
  // An empty stream ends at once.
  EXPECT_EQ(session_->query_udf("SELECT x FROM t WHERE x > 9", false)->fetch_one(), nullptr);
}

TEST_F(db_session, BufferedQueryUdfNeedsAResultSet) {
  try {
    (void)session_->query_udf("INSERT INTO t VALUES (9, 'nine')", true);
    ADD_FAILURE() << "an INSERT gave a result set";
  } catch (const QuarnSession::Error& e) {
    // Code 0 marks a refusal for the missing result set; errors from a failing statement carry a
    // nonzero code, as FailuresCarryTheClientsError checks.
    EXPECT_EQ(e.code(), 0u);
  }
  // The refused INSERT was still executed: the three rows from SetUp plus the new one give 4.
  EXPECT_EQ(column0(*session_->query_udf("SELECT count(*) FROM t", true)),
            std::vector<std::string>{"4"});
}

TEST_F(db_session, FailuresCarryTheClientsError) {
  try {
    (void)query("SELEC 1", false);
    ADD_FAILURE() << "a statement that does not parse ran";
  } catch (const QuarnSession::Error& e) {
    EXPECT_NE(e.code(), 0u);
    EXPECT_EQ(e.sql_state(), "42000");
  }
  // A failed statement leaves the session usable for the next one.
  EXPECT_EQ(column0(*query("SELECT 5", false)), std::vector<std::string>{"5"});

  // Reading a buffered result fails while its rows are stored: no empty success.
  try {
    (void)query(k_fails_on_third_row, true);
    ADD_FAILURE() << "a failed result passed for an empty one";
  } catch (const QuarnSession::Error& e) {
    EXPECT_NE(e.code(), 0u);
    // The positive counterpart of -9223372036854775808 is one more than a signed 64-bit integer
    // can hold, so abs fails on the row where x is 3.
    EXPECT_NE(std::string(e.what()).find("integer overflow"), std::string::npos) << e.what();
  }
  // execute hands out no rows, yet it must run through them to the end, or the failure in the
  // third row would go unnoticed.
  EXPECT_THROW(session_->execute(k_fails_on_third_row, std::strlen(k_fails_on_third_row)),
               QuarnSession::Error);

  // A streamed result fails in the middle.
  const auto streamed = query(k_fails_on_third_row, false);
  // Starting the statement succeeds here, because the failing row is not computed until it is
  // asked for. The error comes out of the third fetch.
  EXPECT_EQ(first_value(*streamed), "1");
  EXPECT_EQ(first_value(*streamed), "2");
  EXPECT_THROW((void)streamed->fetch_one(), QuarnSession::Error);

  // Rows buffered before such a failure are still delivered.
  const auto buffering = query(k_fails_on_third_row, false);
  // buffer() reports the failure at once, but the two rows copied before it stay readable from the
  // first.
  EXPECT_THROW((void)buffering->buffer(), QuarnSession::Error);
  EXPECT_EQ(first_value(*buffering), "1");
  EXPECT_EQ(first_value(*buffering), "2");
}

TEST_F(db_session, NotConnected) {
  // A session may be built without a connection; the lack of one is reported when a statement is
  // run.
  const auto session = std::make_shared<Session>(nullptr);
  try {
    (void)session->run_sql("SELECT 1");
    ADD_FAILURE() << "ran without a connection";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not connected");
  }
  // Must do nothing harmful without a connection: an exception escaping here would fail the test.
  session->reset();
}

TEST_F(db_session, AttributesApplyToOneStatement) {
  auto attributes = std::make_shared<Value::Map_type>();
  (*attributes)["n"] = Value(42);
  (*attributes)["b"] = Value(true);
  (*attributes)["d"] =
      Value(std::make_shared<shcore::polyglot::Date>(2024, 2, 29, 10, 11, 12, 500000));
  // The attributes wait in the session until the next statement and are used up by it, whether it
  // succeeds or fails.
  session_->set_query_attributes(attributes);
  const std::string sql = "SELECT query_attribute('n'), query_attribute('b'), query_attribute('d')";
  const auto result = session_->run_sql(sql);
  const IRow* row = result->fetch_one();
  ASSERT_NE(row, nullptr);
  // Each type arrives in its SQL form: the integer as 42, true as 1, and the date with its 500000
  // microseconds written as six decimals.
  EXPECT_EQ(row->get_as_string(0), "42");
  EXPECT_EQ(row->get_as_string(1), "1");
  EXPECT_EQ(row->get_as_string(2), "2024-02-29 10:11:12.500000");
  // The same text run again finds no attributes, and a missing attribute reads as NULL.
  EXPECT_EQ(first_value(*session_->run_sql(sql)), "NULL");

  // Cleared after a failing statement too.
  session_->set_query_attributes(attributes);
  EXPECT_THROW((void)session_->run_sql("SELEC 1"), QuarnSession::Error);
  EXPECT_EQ(first_value(*session_->run_sql(sql)), "NULL");
}

TEST_F(db_session, RefusedAttributes) {
  auto attributes = std::make_shared<Value::Map_type>();
  (*attributes)["ok"] = Value(1);
  (*attributes)["bytes"] = Value(std::string("\x01"), true);
  // One refused value rejects the whole map. The acceptable entry "ok" must not be kept either,
  // which the two checks below confirm from the session's side and from SQL.
  EXPECT_THROW(session_->set_query_attributes(attributes), std::invalid_argument);
  EXPECT_TRUE(session_->query_attributes().empty());
  EXPECT_EQ(first_value(*session_->run_sql("SELECT query_attribute('ok')")), "NULL");

  // A list handed to a statement directly is held to the same limit.
  std::vector<Query_attribute> many;
  // Makes 33 attributes, a0 to a32, one more than a statement accepts. After pop_back the
  // remaining 32 pass, which pins the limit from both sides.
  for (int i = 0; i < 33; ++i) {
    many.emplace_back("a" + std::to_string(i),
                      shcore::polyglot::database::to_classic_query_attribute(Value(i)));
  }
  const std::string sql = "SELECT query_attribute('a0')";
  EXPECT_THROW((void)session_->query(sql.data(), sql.size(), false, many), std::invalid_argument);
  many.pop_back();
  EXPECT_EQ(first_value(*session_->query(sql.data(), sql.size(), false, many)), "0");
}

TEST_F(db_session, WarningsAreReadOnce) {
  const auto result = query(
      "SELECT warn('Warning', 1264, 'Out of range'), warn('Error', 1048, 'Cannot be null'),"
      " warn('note', 1003, 'just so')",
      true);
  // The count is known before any row is read, while the warnings themselves have to wait for the
  // end of the rows.
  EXPECT_EQ(result->get_warning_count(), 3u);
  // Reads the single row to its end, since fetching a warning while rows are pending would throw.
  EXPECT_EQ(column0(*result).size(), 1u);
  const struct {
    Warning::Level level;
    std::uint32_t code;
    const char* msg;
  } expected[] = {{Warning::Level::Warn, 1264, "Out of range"},
                  {Warning::Level::Error, 1048, "Cannot be null"},
                  {Warning::Level::Note, 1003, "just so"}};
  // Warnings come in the order they were raised. The level name is matched without regard to case:
  // 'note' gives the same level as 'Note' would.
  for (const auto& e : expected) {
    const auto warning = result->fetch_one_warning();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->level, e.level);
    EXPECT_EQ(warning->code, e.code);
    EXPECT_EQ(warning->msg, e.msg);
  }
  EXPECT_EQ(result->fetch_one_warning(), nullptr);
  // Asking again reads nothing, though the connection now has another warning.
  (void)query("SELECT warn('Warning', 1, 'later')", true);
  EXPECT_EQ(result->fetch_one_warning(), nullptr);
}

TEST_F(db_session, WarningsWaitForTheLastRow) {
  // No warnings: nothing runs, so the stream goes on.
  const auto quiet = query("SELECT x FROM t ORDER BY x", false);
  EXPECT_EQ(first_value(*quiet), "1");
  // With no warnings to report, asking in mid-stream is allowed and answers null. The rows 2 and 3
  // must still follow.
  EXPECT_EQ(quiet->fetch_one_warning(), nullptr);
  EXPECT_EQ(column0(*quiet), (std::vector<std::string>{"2", "3"}));

  for (const bool buffered : {false, true}) {
    // Raises one warning per row with x as its code, so the codes read at the end show that none
    // was lost or reordered. The function's own value is NULL.
    const auto noisy = query("SELECT warn('Note', x, 'row') FROM t ORDER BY x", buffered);
    EXPECT_EQ(first_value(*noisy), "NULL");
    try {
      (void)noisy->fetch_one_warning();
      ADD_FAILURE() << "warnings were read before the last row";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "Warnings can only be read after all rows were fetched");
    }
    // The refused call must not have consumed rows: two of the three are still to come. Reading
    // them is what makes the warnings available.
    EXPECT_EQ(column0(*noisy).size(), 2u);
    std::vector<std::uint32_t> codes;
    while (const auto warning = noisy->fetch_one_warning()) codes.push_back(warning->code);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{1, 2, 3}));
  }
}

TEST_F(db_session, TransactionIdentifiersAndStatementIds) {
  const auto insert = query("INSERT INTO t VALUES (4, 'four')", true);
  ASSERT_EQ(insert->get_gtids().size(), 1u);
  // The identifier is 36 characters of lower-case hex digits and hyphens, then a colon and a
  // number. Only the INSERT gets one here; the SELECT below has none.
  EXPECT_TRUE(std::regex_match(insert->get_gtids()[0], std::regex("[0-9a-f-]{36}:\\d+")))
      << insert->get_gtids()[0];
  const std::string first_id = insert->get_statement_id();
  ASSERT_FALSE(first_id.empty());

  const auto select = query("SELECT x FROM t", false);
  EXPECT_TRUE(select->get_gtids().empty());
  // The ids are texts, so they are compared as numbers: as strings, "10" would sort before "9".
  // Each statement of the session takes the next number.
  EXPECT_EQ(std::stoull(select->get_statement_id()), std::stoull(first_id) + 1);
  EXPECT_EQ(session_->get_last_statement_id(), select->get_statement_id());
}

TEST_F(db_session, BufferedRowsOutliveTheStatementAndRewind) {
  const auto result = query("SELECT x FROM t ORDER BY x", false);
  // Copies the remaining rows out of the stream into the result, which from then on no longer
  // depends on the connection.
  EXPECT_TRUE(result->buffer());
  EXPECT_EQ(first_value(*result), "1");
  // Buffering again keeps the same rows and delivers them from the first.
  EXPECT_TRUE(result->buffer());
  EXPECT_EQ(column0(*result), k_three);
  session_->execute("DELETE FROM t", 13);
  // All three rows were already delivered, so this is the ordinary end. The rewind below then
  // brings them back although the table is now empty, which proves they come from the copies.
  EXPECT_EQ(result->fetch_one(), nullptr);
  EXPECT_EQ(result->get_fetched_row_count(), 3u);
  result->rewind();
  EXPECT_EQ(result->get_fetched_row_count(), 0u);
  EXPECT_EQ(column0(*result), k_three);
  EXPECT_TRUE(result->buffer());
}

TEST_F(db_session, BufferAfterASingleRowPreFetch) {
  // Covers both states of the row that query_udf reads ahead: still waiting in the result (0), or
  // already handed out (1), when buffering.
  for (const int delivered_first : {0, 1}) {
    const auto result = session_->query_udf("SELECT x FROM t ORDER BY x", false);
    std::vector<std::string> values;
    if (delivered_first != 0) values.push_back(first_value(*result));
    EXPECT_TRUE(result->buffer());
    const std::vector<std::string> rest = column0(*result);
    values.insert(values.end(), rest.begin(), rest.end());
    // With 0 the buffer holds 1, 2, 3. With 1 it holds 2, 3 and the value taken earlier completes
    // the list. Either way no row is lost or repeated.
    EXPECT_EQ(values, k_three) << delivered_first;
    result->rewind();
    // Rewinding returns to the first buffered row, not to the first row of the query: a row
    // delivered before buffer() is not brought back.
    EXPECT_EQ(column0(*result), rest);
  }
}

TEST_F(db_session, RewindOfStoredAndStreamedResults) {
  const auto stored = query("SELECT x FROM t ORDER BY x", true);
  EXPECT_EQ(first_value(*stored), "1");
  stored->rewind();
  EXPECT_EQ(column0(*stored), k_three);

  const auto streamed = query("SELECT x FROM t ORDER BY x", false);
  EXPECT_EQ(first_value(*streamed), "1");
  // A streamed result has kept nothing to go back to, so rewind does not move it and reading goes
  // on with 2.
  streamed->rewind();
  EXPECT_EQ(column0(*streamed), (std::vector<std::string>{"2", "3"}));
}

TEST_F(db_session, StopPreFetchFromAnotherThread) {
  // Large enough that the pre-fetch is still running when the other thread asks it to stop.
  constexpr int k_rows = 100000;
  const std::string sql =
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
      std::to_string(k_rows) + ") SELECT n FROM c";
  for (const bool move_on : {false, true}) {
    const auto result = query(sql, false);
    std::atomic<bool> finished{false};
    {
      // Keeps asking until the pre-fetch has returned, whenever it began.
      std::jthread stopper([&result, &finished] {
        while (!finished.load()) {
          result->stop_pre_fetch();
          std::this_thread::yield();
        }
      });
      // Runs on the test's thread while the stopper keeps signalling. Being stopped early is not a
      // failure, so the answer is still true.
      EXPECT_TRUE(result->pre_fetch_rows(true));
      // Lets the stopper leave its loop. Its destructor joins at the end of this block, so the
      // other thread no longer touches the result when reading begins.
      finished.store(true);
    }
    if (move_on) {
      // What remains are the rows copied before the stop, which are fewer than all.
      session_->execute("SELECT 1", 8);
    }
    const std::vector<std::string> values = column0(*result);
    // The values must run 1, 2, 3 and so on without a gap or a repeat, also where the copied rows
    // end and the live stream takes over.
    for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], std::to_string(i + 1));
    if (move_on) {
      EXPECT_LT(values.size(), static_cast<std::size_t>(k_rows));
    } else {
      // Nothing is lost: the copies come first, then the rest of the stream.
      EXPECT_EQ(values.size(), static_cast<std::size_t>(k_rows));
    }
  }
}

TEST_F(db_session, FieldNames) {
  const auto result = query("SELECT x AS ID, name AS id, 3 AS other FROM t", false);
  try {
    (void)result->field_names();
    ADD_FAILURE() << "two names differing in case were accepted";
  } catch (const std::invalid_argument& e) {
    // ID and id count as the same name, and the message uses the spelling of the later column.
    EXPECT_STREQ(e.what(), "duplicate field id");
  }
  // The failed lookup leaves the result intact: its three columns and its rows can still be read.
  EXPECT_EQ(result->get_metadata().size(), 3u);
  EXPECT_NE(result->fetch_one(), nullptr);

  const auto names = query("SELECT x AS Id, name FROM t", false)->field_names();
  EXPECT_EQ(names->size(), 2u);
  // Lookups ignore case, and indexes start at 0. The column is known by its alias alone, so "x" is
  // not found below.
  EXPECT_EQ(names->field_index("NAME"), 1u);
  EXPECT_TRUE(names->has_field("iD"));
  EXPECT_FALSE(names->has_field("x"));
}

TEST_F(db_session, ExecutionTimeIsSetOnSuccess) {
  const auto result = query("SELECT x FROM t", true);
  // The bounds are wide because real timing varies; they catch a value that is negative, unset to
  // something wild, or not a number.
  EXPECT_GE(result->get_execution_time(), 0.0);
  EXPECT_LT(result->get_execution_time(), 60.0);
}

}  // namespace
