/*
 * Gives the database tests something to read: a connection, a result fetched with SQL, or one
 * assembled from field records. Both kinds of result free themselves through quarn_free_result,
 * and result_over puts either behind a DbResult.
 */
#include "database/tests/database_test_support.h"

#include <gtest/gtest.h>

namespace database_test {

Connection open_memory() {
  Connection conn(quarn_init());
  EXPECT_NE(conn, nullptr);
  EXPECT_EQ(quarn_open(conn.get(), ":memory:", 0), 0) << error_of(conn.get());
  return conn;
}

std::string error_of(QUARN* conn) {
  return std::to_string(quarn_errno(conn)) + " " + quarn_sqlstate(conn) + " " + quarn_error(conn);
}

// A failed ASSERT returns from this function alone, so the calling test carries on.
void run(QUARN* conn, std::string_view sql) {
  ASSERT_EQ(quarn_real_query(conn, sql.data(), sql.size()), 0) << sql << ": " << error_of(conn);
  int status = 0;
  do {
    quarn_free_result(quarn_store_result(conn));
    // A statement without rows stores no result either, so the error number tells it from a failed
    // read.
    ASSERT_EQ(quarn_errno(conn), 0u) << sql << ": " << error_of(conn);
    status = quarn_next_result(conn);
    ASSERT_LE(status, 0) << sql << ": " << error_of(conn);
  } while (status == 0);
}

std::shared_ptr<QUARN_RES> canned(const std::vector<Canned_field>& fields,
                                  const std::vector<std::optional<std::string>>& values) {
  std::vector<QUARN_FIELD> records;
  for (const Canned_field& shape : fields) {
    QUARN_FIELD field{};
    field.name = const_cast<char*>(shape.name.c_str());
    field.type = shape.type;
    field.flags = shape.flags;
    field.length = shape.length;
    field.charsetnr = shape.charsetnr;
    field.decimals = shape.decimals;
    records.push_back(field);
  }
  std::vector<const char*> texts;
  std::vector<unsigned long> lengths;
  for (const auto& value : values) {
    // NULL becomes a null pointer; an empty string keeps a non-null pointer with length 0.
    texts.push_back(value ? value->data() : nullptr);
    lengths.push_back(value ? value->size() : 0);
  }
  // Whole rows only: 5 values over 2 fields give 2 rows, and no fields give 0 instead of a
  // division by zero.
  const unsigned long long rows = fields.empty() ? 0 : values.size() / fields.size();
  QUARN_RES* result = quarn_canned_result(records.data(), static_cast<unsigned int>(records.size()),
                                          texts.data(), lengths.data(), rows);
  EXPECT_NE(result, nullptr);
  return std::shared_ptr<QUARN_RES>(result, quarn_free_result);
}

std::shared_ptr<QUARN_RES> stored(QUARN* conn, std::string_view sql) {
  EXPECT_EQ(quarn_real_query(conn, sql.data(), sql.size()), 0) << sql << ": " << error_of(conn);
  // Takes the first result; a statement that yields none fails the check below.
  QUARN_RES* result = quarn_store_result(conn);
  EXPECT_NE(result, nullptr) << sql << ": " << error_of(conn);
  return std::shared_ptr<QUARN_RES>(result, quarn_free_result);
}

std::unique_ptr<shcore::polyglot::database::DbResult> result_over(
    const std::shared_ptr<QUARN_RES>& client) {
  auto result =
      std::make_unique<shcore::polyglot::database::DbResult>(nullptr, 0, 0, nullptr, false);
  result->reset(client);
  return result;
}

}  // namespace database_test
