/*
 * Checks the sessions that scripts use on a service's SQLite database. prepare_service_database
 * creates the file first; a ServiceSession then opens it for writing or, with true as its second
 * argument, for reading only. The helpers reduce a statement to the text of its first column or to
 * the message of its exception.
 */
#include "router/src/rest_service/service_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "router/harness/tests/test_support.h"
#include "router/src/rest_service/service_database.h"

namespace rest_service {
namespace {

std::string first_text(script_runner::db::ISession& session, const std::string& sql) {
  const auto result = session.run_sql(sql);
  // The row is read while `result` is still alive, and only its text leaves the function.
  const auto* row = result->fetch_one();
  return row == nullptr ? "no row" : row->get_as_string(0);
}

// Also fetches a row, so an error that appears only on the first fetch is caught too.
std::string failure_of(script_runner::db::ISession& session, const std::string& sql) {
  try {
    (void)first_text(session, sql);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "none";
}

TEST(rest_service_session, WritesThroughReadWriteSessionsReadsThroughReadOnlyOnes) {
  quarn_test::TempDir dir;
  const std::string database = (dir.path() / "items.db").string();
  prepare_service_database(database);
  EXPECT_TRUE(std::filesystem::exists(database));

  ServiceSession writer(database, false);
  EXPECT_EQ(first_text(writer, "PRAGMA journal_mode"), "wal");
  (void)writer.run_sql("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)");
  (void)writer.run_sql("INSERT INTO items VALUES (1, 'a')");

  // The writer stays open meanwhile; in WAL mode it does not block readers.
  ServiceSession reader(database, true);
  EXPECT_EQ(first_text(reader, "SELECT name FROM items WHERE id = 1"), "a");
  EXPECT_NE(failure_of(reader, "INSERT INTO items VALUES (2, 'b')"), "none");
  EXPECT_EQ(first_text(reader, "SELECT count(*) FROM items"), "1");
}

TEST(rest_service_session, ResetClosesTheConnection) {
  quarn_test::TempDir dir;
  const std::string database = (dir.path() / "items.db").string();
  prepare_service_database(database);
  ServiceSession session(database, true);
  // Has two rows and none is fetched before the reset, so the null row below cannot mean that the
  // result was used up.
  const auto kept = session.run_sql("SELECT 1 UNION ALL SELECT 2");
  session.reset();
  EXPECT_EQ(failure_of(session, "SELECT 1"), "Not connected");
  // A result kept past the reset reads nothing from the closed connection.
  EXPECT_EQ(kept->fetch_one(), nullptr);
  // A second reset on a closed session must do no harm.
  session.reset();
}

TEST(rest_service_session, FilesThatCannotBeOpenedAreNamed) {
  quarn_test::TempDir dir;
  // SQLite creates a missing file but not a missing folder, so this cannot be opened.
  const std::string missing = (dir.path() / "none" / "x.db").string();
  try {
    prepare_service_database(missing);
    FAIL() << "prepared";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Cannot prepare the database " + missing))
        << e.what();
  }
  // The folder exists here and only the file is missing: a read-only session does not create it.
  EXPECT_THROW(ServiceSession((dir.path() / "absent.db").string(), true), std::runtime_error);
}

}  // namespace
}  // namespace rest_service
