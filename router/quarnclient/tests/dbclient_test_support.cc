/*
 * Opens connections, runs SQL and copies rows into plain values for the tests. Both query helpers
 * start a text with quarn_real_query and then take its result; rows_of reads that through fetch,
 * while run discards it and goes on to the next statement. Failures are reported to GoogleTest
 * with the connection's error text.
 */
#include "dbclient_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace dbclient_test {

Connection open_memory() { return open_file(":memory:"); }

Connection open_file(const std::string& path, unsigned int flags) {
  Connection conn(quarn_init());
  EXPECT_NE(conn, nullptr);
  EXPECT_EQ(quarn_open(conn.get(), path.c_str(), flags), 0) << error_of(conn.get());
  return conn;
}

int query(QUARN* conn, std::string_view sql) {
  return quarn_real_query(conn, sql.data(), sql.size());
}

std::string error_of(QUARN* conn) {
  return std::to_string(quarn_errno(conn)) + " " + quarn_sqlstate(conn) + " " + quarn_error(conn);
}

void run(QUARN* conn, std::string_view sql) {
  ASSERT_EQ(quarn_real_query(conn, sql.data(), sql.size()), 0) << sql << ": " << error_of(conn);
  int status;
  do {
    // A statement without rows gives a null result here, just as a failure does, so the error
    // number below tells the two apart.
    quarn_free_result(quarn_store_result(conn));
    ASSERT_EQ(quarn_errno(conn), 0u) << sql << ": " << error_of(conn);
    // 0 means another result follows, -1 that the text is finished, and a positive value that the
    // next statement failed.
    status = quarn_next_result(conn);
    ASSERT_LE(status, 0) << sql << ": " << error_of(conn);
  } while (status == 0);
}

std::vector<Row> rows_of(QUARN* conn, std::string_view sql) {
  std::vector<Row> rows;
  // EXPECT is used because ASSERT cannot return from a function with a value; hence the explicit
  // return on a null result below.
  EXPECT_EQ(quarn_real_query(conn, sql.data(), sql.size()), 0) << sql << ": " << error_of(conn);
  Result result(quarn_store_result(conn));
  EXPECT_NE(result, nullptr) << sql << ": " << error_of(conn);
  if (!result) return rows;
  while (std::optional<Row> row = fetch(result.get())) rows.push_back(std::move(*row));
  return rows;
}

std::optional<Row> fetch(QUARN_RES* result) {
  QUARN_ROW texts = quarn_fetch_row(result);
  if (!texts) return std::nullopt;
  unsigned long* lengths = quarn_fetch_lengths(result);
  Row row;
  for (unsigned int i = 0; i < quarn_num_fields(result); ++i) {
    if (texts[i]) {
      // Building the string from its length keeps zero bytes inside a value.
      row.emplace_back(std::string(texts[i], lengths[i]));
    } else {
      row.emplace_back(std::nullopt);
    }
  }
  return row;
}

TempDatabaseFile::TempDatabaseFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dbclient-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so afterwards pattern holds the real directory
  // name.
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  directory_ = pattern;
  path_ = directory_ + "/test.db";
}

TempDatabaseFile::~TempDatabaseFile() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace dbclient_test
