// Running statements: several result sets in one text, stored and streamed results, errors
// and SQL states, refused texts, counters, and results that outlive their statement or
// connection.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dbclient_test_support.h"
#include "quarnclient/quarn.h"

namespace {

using namespace dbclient_test;

// Stands in quarn_affected_rows for "no count", which keeps it apart from a true count of 0.
constexpr unsigned long long kAllOnes = ~0ULL;

// Text, code and state must be cleared together; 00000 is the SQL state for success.
void expect_no_error(QUARN* conn) {
  EXPECT_STREQ(quarn_error(conn), "");
  EXPECT_EQ(quarn_errno(conn), 0u);
  EXPECT_STREQ(quarn_sqlstate(conn), "00000");
}

// Each test gets a database of its own in memory, with the rows 1, 2 and 3 in t. Counts of t in
// the tests are therefore to be read against 3.
class dbclient_query : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = open_memory();
    ASSERT_NE(conn_, nullptr);
    run(db(), "CREATE TABLE t(x INT); INSERT INTO t VALUES (1), (2), (3)");
  }
  QUARN* db() { return conn_.get(); }
  // This runs a query on the same connection, which replaces the error and ends pending results.
  // Check those before calling it.
  long long count_of_t() {
    return std::stoll(*rows_of(db(), "SELECT count(*) FROM t").at(0).at(0));
  }

  Connection conn_;
};

// quarn_next_result gives 0 when a further statement has run, -1 when the text holds no more, and
// a positive value when the next statement fails. The tests below build on these three cases.
TEST_F(dbclient_query, SeveralStatementsGiveOneResultSetEach) {
  ASSERT_EQ(query(db(), "SELECT 1; SELECT 'a'"), 0) << error_of(db());
  Result first(quarn_store_result(db()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fetch(first.get()), (Row{"1"}));
  EXPECT_EQ(fetch(first.get()), std::nullopt);

  ASSERT_EQ(quarn_next_result(db()), 0) << error_of(db());
  Result second(quarn_store_result(db()));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(fetch(second.get()), (Row{"a"}));
  EXPECT_EQ(quarn_next_result(db()), -1);
  expect_no_error(db());
}

// The first DELETE stays done and the last one never starts: 3 rows less 1 leaves 2. Had the text
// gone on after the error, the count would be 0.
TEST_F(dbclient_query, FailingLaterStatementEndsTheText) {
  // Only the first statement runs in this call, so the syntax error further on does not show yet.
  ASSERT_EQ(query(db(), "DELETE FROM t WHERE x = 1; SELEC 2; DELETE FROM t"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 1u);
  EXPECT_GT(quarn_next_result(db()), 0);
  EXPECT_NE(quarn_errno(db()), 0u);
  EXPECT_STREQ(quarn_sqlstate(db()), "42000");
  EXPECT_EQ(quarn_next_result(db()), -1);
  EXPECT_EQ(count_of_t(), 2);
}

TEST_F(dbclient_query, StatementsOfATextRunOneAtATime) {
  // The second statement sees the table that the first one made.
  ASSERT_EQ(query(db(), "CREATE TABLE u(y); INSERT INTO u VALUES (5); SELECT y FROM u;  "), 0)
      << error_of(db());
  // Three statements need two steps. The spaces after the last semicolon are not a fourth
  // statement, so the third step gives -1.
  ASSERT_EQ(quarn_next_result(db()), 0) << error_of(db());
  EXPECT_EQ(quarn_affected_rows(db()), 1u);
  ASSERT_EQ(quarn_next_result(db()), 0) << error_of(db());
  Result rows(quarn_use_result(db()));
  EXPECT_EQ(fetch(rows.get()), (Row{"5"}));
  EXPECT_EQ(quarn_next_result(db()), -1);
}

TEST_F(dbclient_query, StreamedResultReadsEveryRowOnce) {
  ASSERT_EQ(query(db(), "SELECT x FROM t ORDER BY x"), 0);
  Result result(quarn_use_result(db()));
  ASSERT_NE(result, nullptr);
  // Lengths belong to the current row. There is none before the first fetch, nor after the last
  // row.
  EXPECT_EQ(quarn_fetch_lengths(result.get()), nullptr);
  for (std::string expected : {"1", "2", "3"}) {
    EXPECT_EQ(fetch(result.get()), (Row{expected}));
    EXPECT_EQ(quarn_fetch_lengths(result.get())[0], 1u);
  }
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  EXPECT_EQ(quarn_fetch_lengths(result.get()), nullptr);
  quarn_data_seek(result.get(), 0);  // a streamed result does not go back
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  expect_no_error(db());
  // The result has already been handed out, and a statement gives it only once.
  EXPECT_EQ(quarn_use_result(db()), nullptr);
}

TEST_F(dbclient_query, StoredResultRewinds) {
  ASSERT_EQ(query(db(), "SELECT x, x * 10 FROM t ORDER BY x"), 0);
  Result result(quarn_store_result(db()));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(quarn_num_rows(result.get()), 3u);
  EXPECT_EQ(quarn_store_result(db()), nullptr);
  // The second pass shows that seeking to 0 brings back every row. Fetching twice at the end shows
  // that the end is stable and does not wrap around to the first row.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(fetch(result.get()), (Row{"1", "10"}));
    EXPECT_EQ(fetch(result.get()), (Row{"2", "20"}));
    EXPECT_EQ(fetch(result.get()), (Row{"3", "30"}));
    EXPECT_EQ(fetch(result.get()), std::nullopt);
    EXPECT_EQ(fetch(result.get()), std::nullopt);
    quarn_data_seek(result.get(), 0);
  }
  // Row numbers count from 0, so 2 is the last of the three rows. An offset past the end, such as
  // 99, is no error but leaves nothing to fetch.
  quarn_data_seek(result.get(), 2);
  EXPECT_EQ(fetch(result.get()), (Row{"3", "30"}));
  quarn_data_seek(result.get(), 99);
  EXPECT_EQ(fetch(result.get()), std::nullopt);
}

TEST_F(dbclient_query, SyntaxErrorThenSuccessClearsTheError) {
  EXPECT_NE(query(db(), "SELEC 1"), 0);
  EXPECT_NE(quarn_errno(db()), 0u);
  EXPECT_STREQ(quarn_sqlstate(db()), "42000");
  EXPECT_NE(std::string(quarn_error(db())), "");
  // A text that fails at its first statement leaves neither a result nor further statements to
  // step to.
  EXPECT_EQ(quarn_store_result(db()), nullptr);
  EXPECT_EQ(quarn_next_result(db()), -1);

  // Fail once more, so that the success right after it starts from an error that has just been
  // set.
  EXPECT_NE(query(db(), "SELEC 1"), 0);
  ASSERT_EQ(query(db(), "SELECT 1"), 0);
  expect_no_error(db());
}

TEST_F(dbclient_query, FailureWhileStreamingEndsTheResultWithTheError) {
  // The smallest 64-bit integer has no positive counterpart, since the largest is
  // 9223372036854775807, so abs fails with an overflow. The CASE reaches it only for x = 3, after
  // two good rows.
  constexpr std::string_view kSql =
      "SELECT CASE WHEN x = 3 THEN abs(-9223372036854775808) ELSE x END FROM t";
  ASSERT_EQ(query(db(), kSql), 0) << error_of(db());
  Result result(quarn_use_result(db()));
  EXPECT_EQ(fetch(result.get()), (Row{"1"}));
  EXPECT_EQ(fetch(result.get()), (Row{"2"}));
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  // The end of the rows and a failure look alike to the fetch; only the error code tells them
  // apart.
  EXPECT_NE(quarn_errno(db()), 0u);
  EXPECT_STREQ(quarn_sqlstate(db()), "HY000");
  EXPECT_NE(std::string(quarn_error(db())).find("overflow"), std::string::npos) << error_of(db());
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  EXPECT_EQ(quarn_next_result(db()), -1);

  // Stored, the same failure gives no result and the error.
  ASSERT_EQ(query(db(), kSql), 0);
  // Storing reads all the rows at once and so meets the third one itself. The two good rows before
  // it are not handed out as a partial result.
  EXPECT_EQ(quarn_store_result(db()), nullptr);
  EXPECT_NE(quarn_errno(db()), 0u);
}

// In SQLite, stepping a finished statement starts it over. RETURNING gives an INSERT that yields a
// row, so a fetch past the end that stepped again would insert 7 once more. Exactly one insertion
// makes 3 + 1 = 4 rows.
TEST_F(dbclient_query, FinishedStatementNeverRunsAgain) {
  ASSERT_EQ(query(db(), "INSERT INTO t VALUES (7) RETURNING x"), 0) << error_of(db());
  Result result(quarn_use_result(db()));
  EXPECT_EQ(fetch(result.get()), (Row{"7"}));
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  EXPECT_EQ(fetch(result.get()), std::nullopt);
  result.reset();
  EXPECT_EQ(count_of_t(), 4);
}

// The description becomes the last part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct RefusedText {
  const char* description;
  // A std::string, not a C string, because some of the texts hold a NUL.
  std::string text;
  unsigned int code;
};

class dbclient_query_refused : public dbclient_query,
                               public ::testing::WithParamInterface<RefusedText> {};

// Where a text holds a DELETE, the final count of 3 shows that not even a part of it ran.
TEST_P(dbclient_query_refused, NothingRuns) {
  const RefusedText& c = GetParam();
  EXPECT_NE(query(db(), c.text), 0);
  EXPECT_EQ(quarn_errno(db()), c.code) << error_of(db());
  EXPECT_STREQ(quarn_sqlstate(db()), "42000");
  EXPECT_EQ(quarn_store_result(db()), nullptr);
  EXPECT_EQ(quarn_next_result(db()), -1);
  EXPECT_EQ(count_of_t(), 3);
}

// The explicit lengths keep the NUL: 13 characters of DELETE FROM t, the NUL and 12 more make 26.
// A client that stopped reading at the NUL would run the DELETE without its WHERE and empty the
// table.
INSTANTIATE_TEST_SUITE_P(
    dbclient_query, dbclient_query_refused,
    ::testing::Values(
        RefusedText{"NulInText", std::string("DELETE FROM t\0 WHERE x = 1", 26),
                    QUARN_CR_EMBEDDED_NUL},
        RefusedText{"NulAfterStatement", std::string("DELETE FROM t;\0", 15),
                    QUARN_CR_EMBEDDED_NUL},
        RefusedText{"QuestionMark", "DELETE FROM t WHERE x = ?", QUARN_CR_UNBOUND_PARAMETER},
        RefusedText{"NamedParameter", "DELETE FROM t WHERE x = :x", QUARN_CR_UNBOUND_PARAMETER},
        RefusedText{"Empty", "", QUARN_CR_EMPTY_QUERY},
        RefusedText{"OnlySemicolons", " ; ;", QUARN_CR_EMPTY_QUERY},
        RefusedText{"OnlyComment", "-- DELETE FROM t", QUARN_CR_EMPTY_QUERY}),
    [](const auto& info) { return std::string(info.param.description); });

// Parameters are checked when a statement's turn comes, not for the whole text up front. The first
// DELETE has therefore taken its row, 3 - 1 = 2, and the third never runs.
TEST_F(dbclient_query, UnboundParameterInALaterStatementStopsThere) {
  ASSERT_EQ(query(db(), "DELETE FROM t WHERE x = 1; DELETE FROM t WHERE x = ?; DELETE FROM t"), 0);
  EXPECT_GT(quarn_next_result(db()), 0);
  EXPECT_EQ(quarn_errno(db()), QUARN_CR_UNBOUND_PARAMETER);
  EXPECT_EQ(quarn_next_result(db()), -1);
  EXPECT_EQ(count_of_t(), 2);
}

// Three places where a question mark is no parameter: a string literal, a double-quoted name that
// SQLite reads as a string because no such column exists, and a comment.
TEST_F(dbclient_query, QuestionMarkInsideLiteralIsText) {
  EXPECT_EQ(rows_of(db(), "SELECT '?', \"x?\" FROM t LIMIT 1 -- ?"),
            (std::vector<Row>{{"?", "x?"}}));
}

TEST_F(dbclient_query, CountersOfTheLastStatement) {
  run(db(), "CREATE TABLE a(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)");
  EXPECT_EQ(quarn_affected_rows(db()), 0u);

  ASSERT_EQ(query(db(), "INSERT INTO a(v) VALUES ('p')"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 1u);
  EXPECT_EQ(quarn_insert_id(db()), 1u);
  EXPECT_EQ(quarn_info(db()), nullptr);

  ASSERT_EQ(query(db(), "INSERT INTO a(v) VALUES ('q'), ('r')"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 2u);
  // The two rows get the ids 2 and 3, and the id of the last one is reported.
  EXPECT_EQ(quarn_insert_id(db()), 3u);

  ASSERT_EQ(query(db(), "UPDATE a SET v = v || '!'"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 3u);
  // SQLite still remembers 3 as the last rowid of the connection. The client gives 0 because this
  // statement inserted nothing.
  EXPECT_EQ(quarn_insert_id(db()), 0u);
  ASSERT_NE(quarn_info(db()), nullptr);
  EXPECT_STREQ(quarn_info(db()), "Rows updated: 3  Warnings: 0");

  ASSERT_EQ(query(db(), "DELETE FROM a WHERE id = 3"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 1u);
  EXPECT_EQ(quarn_info(db()), nullptr);

  // A row taking the rowid of the last insert again still counts as inserted.
  ASSERT_EQ(query(db(), "INSERT INTO a(id, v) VALUES (3, 's')"), 0);
  // The last rowid is 3 before and after this statement, so comparing the two values would miss
  // the insertion.
  EXPECT_EQ(quarn_insert_id(db()), 3u);

  // Rows that only a trigger inserted are not the statement's own.
  run(db(),
      "CREATE TABLE log(n); CREATE TRIGGER a_up AFTER UPDATE ON a BEGIN"
      " INSERT INTO log VALUES (new.id); END");
  ASSERT_EQ(query(db(), "UPDATE a SET v = 'u' WHERE id = 1"), 0);
  // The trigger adds a row to log as well, but only the one updated row of a counts.
  EXPECT_EQ(quarn_affected_rows(db()), 1u);
  EXPECT_EQ(quarn_insert_id(db()), 0u);

  // A statement that changes no rows must not report the count of an earlier one.
  ASSERT_EQ(query(db(), "CREATE TABLE b(z)"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), 0u);
  EXPECT_EQ(quarn_insert_id(db()), 0u);

  ASSERT_EQ(query(db(), "SELECT * FROM a"), 0);
  EXPECT_EQ(quarn_affected_rows(db()), kAllOnes);
}

TEST_F(dbclient_query, ConstraintFailureGivesState23000) {
  run(db(), "CREATE TABLE k(id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)");
  run(db(), "INSERT INTO k VALUES (1, 'a')");
  // Each statement breaks one rule only: the unique name, the primary key, then NOT NULL. All
  // three must map to the same state.
  for (std::string_view sql : {"INSERT INTO k VALUES (2, 'a')", "INSERT INTO k VALUES (1, 'b')",
                               "INSERT INTO k VALUES (3, NULL)"}) {
    EXPECT_NE(query(db(), sql), 0) << sql;
    EXPECT_STREQ(quarn_sqlstate(db()), "23000") << sql << ": " << error_of(db());
    EXPECT_NE(quarn_errno(db()), 0u);
  }
}

// The bad JSON is valid SQL and shows only when the function runs, hence the general state and not
// 42000. It fails in query itself because the first row is already computed there; in the
// streaming test the failing row is the third.
TEST_F(dbclient_query, RuntimeFailureGivesStateHY000) {
  EXPECT_NE(query(db(), "SELECT json('{bad')"), 0);
  EXPECT_STREQ(quarn_sqlstate(db()), "HY000") << error_of(db());
}

TEST(dbclient_query_file, ReadOnlyConnectionRefusesWritesWith25006) {
  TempDatabaseFile file;
  {
    // The inner scope closes the writer before the reader opens the file. The reader needs a
    // finished database, as it cannot make one itself.
    Connection writer = open_file(file.path());
    run(writer.get(), "CREATE TABLE t(x); INSERT INTO t VALUES (1)");
  }
  Connection reader = open_file(file.path(), QUARN_OPEN_READ_ONLY);
  EXPECT_EQ(rows_of(reader.get(), "SELECT x FROM t"), (std::vector<Row>{{"1"}}));
  for (std::string_view sql : {"INSERT INTO t VALUES (2)", "CREATE TABLE u(y)"}) {
    EXPECT_NE(query(reader.get(), sql), 0) << sql;
    EXPECT_STREQ(quarn_sqlstate(reader.get()), "25006") << sql << ": " << error_of(reader.get());
  }
}

TEST(dbclient_query_file, OpenFailures) {
  TempDatabaseFile file;
  Connection conn(quarn_init());
  // A handle that was made but never opened has its own code, and 08003 is the state for a
  // connection that does not exist.
  EXPECT_NE(query(conn.get(), "SELECT 1"), 0);
  EXPECT_EQ(quarn_errno(conn.get()), QUARN_CR_NOT_OPEN);
  EXPECT_STREQ(quarn_sqlstate(conn.get()), "08003");

  // SQLite does not create a missing database when it opens read-only, so this fails.
  EXPECT_NE(quarn_open(conn.get(), file.path().c_str(), QUARN_OPEN_READ_ONLY), 0);
  EXPECT_NE(quarn_errno(conn.get()), 0u);
  // A flag bit that the client does not accept is refused as a bad argument.
  EXPECT_NE(quarn_open(conn.get(), file.path().c_str(), 0x80), 0);
  EXPECT_EQ(quarn_errno(conn.get()), QUARN_CR_BAD_ARGUMENT);

  // The failed attempts leave the handle usable, and a successful open clears their error.
  ASSERT_EQ(quarn_open(conn.get(), file.path().c_str(), 0), 0) << error_of(conn.get());
  expect_no_error(conn.get());
  // An open handle is not moved to another database; it must be closed first.
  EXPECT_NE(quarn_open(conn.get(), ":memory:", 0), 0);
  EXPECT_EQ(quarn_errno(conn.get()), QUARN_CR_ALREADY_OPEN);
}

TEST_F(dbclient_query, NewStatementEndsAStreamedResult) {
  ASSERT_EQ(query(db(), "SELECT x FROM t ORDER BY x"), 0);
  Result old(quarn_use_result(db()));
  EXPECT_EQ(fetch(old.get()), (Row{"1"}));
  EXPECT_EQ(rows_of(db(), "SELECT 5"), (std::vector<Row>{{"5"}}));
  // Two rows were still unread when the new query took over. The old handle stays valid and just
  // reports its end, with no error.
  EXPECT_EQ(fetch(old.get()), std::nullopt);
  expect_no_error(db());
}

TEST_F(dbclient_query, ResultsNotTakenAreDiscarded) {
  ASSERT_EQ(query(db(), "SELECT 1; SELECT 2"), 0);
  ASSERT_EQ(quarn_next_result(db()), 0);
  EXPECT_EQ(rows_of(db(), "SELECT 3"), (std::vector<Row>{{"3"}}));
  ASSERT_EQ(query(db(), "DELETE FROM t"), 0);
  // A DELETE has no result set. Null together with a clear error is how a caller tells this from a
  // failed store.
  EXPECT_EQ(quarn_store_result(db()), nullptr);
  EXPECT_EQ(quarn_use_result(db()), nullptr);
  expect_no_error(db());
}

TEST_F(dbclient_query, ResultsOutliveTheirConnection) {
  ASSERT_EQ(query(db(), "SELECT x FROM t ORDER BY x"), 0);
  Result stored(quarn_store_result(db()));
  ASSERT_EQ(query(db(), "SELECT x FROM t ORDER BY x"), 0);
  Result streamed(quarn_use_result(db()));
  EXPECT_EQ(fetch(streamed.get()), (Row{"1"}));
  // Closes the connection while both results are still held. The streamed one has nothing left to
  // read from and ends; the stored one has its own rows and field names. Both are freed only after
  // the close.
  conn_.reset();
  EXPECT_EQ(fetch(streamed.get()), std::nullopt);
  EXPECT_EQ(fetch(stored.get()), (Row{"1"}));
  EXPECT_EQ(quarn_num_fields(stored.get()), 1u);
  EXPECT_STREQ(quarn_fetch_fields(stored.get())[0].name, "x");
}

TEST(dbclient_query_handles, NullHandlesGiveFailureValues) {
  EXPECT_NE(quarn_real_query(nullptr, "SELECT 1", 8), 0);
  // Positive, not -1, so that a null handle is not taken for the normal end of a text.
  EXPECT_GT(quarn_next_result(nullptr), 0);
  EXPECT_EQ(quarn_store_result(nullptr), nullptr);
  EXPECT_EQ(quarn_use_result(nullptr), nullptr);
  EXPECT_EQ(quarn_fetch_row(nullptr), nullptr);
  EXPECT_EQ(quarn_fetch_lengths(nullptr), nullptr);
  EXPECT_EQ(quarn_num_fields(nullptr), 0u);
  EXPECT_EQ(quarn_errno(nullptr), QUARN_CR_BAD_ARGUMENT);
  EXPECT_TRUE(quarn_bind_param(nullptr, 0, nullptr, nullptr));
  // Nothing to compare for these two: they only have to return. Error paths rely on it when they
  // close a handle that could not be made.
  quarn_free_result(nullptr);
  quarn_close(nullptr);
}

}  // namespace
