// Helpers for the database layer's tests: in-memory connections, client results made from
// exact field records (canned) or from SQL, and a result object that reads one of them.
#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_TESTS_DATABASE_TEST_SUPPORT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_TESTS_DATABASE_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/result.h"
#include "quarnclient/quarn.h"

namespace database_test {

struct Close_connection {
  void operator()(QUARN* conn) const { quarn_close(conn); }
};
using Connection = std::unique_ptr<QUARN, Close_connection>;

// A connection to a new in-memory database.
Connection open_memory();

// "code state message" of the connection's error.
std::string error_of(QUARN* conn);

// Runs every statement of a text, discarding results; a failure fails the test.
void run(QUARN* conn, std::string_view sql);

// The shape of one canned field.
struct Canned_field {
  enum_field_types type = QUARN_TYPE_VAR_STRING;
  std::uint32_t flags = 0;
  unsigned long length = 0;
  std::uint32_t charsetnr = QUARN_CHARSET_UTF8MB4;
  std::string name = "f";
  unsigned int decimals = 0;
};

// A stored client result with the given fields and rows (texts row after row, a missing
// one for SQL NULL), freed with its last owner.
std::shared_ptr<QUARN_RES> canned(const std::vector<Canned_field>& fields,
                                  const std::vector<std::optional<std::string>>& values);

// The stored result of one statement.
std::shared_ptr<QUARN_RES> stored(QUARN* conn, std::string_view sql);

// A result object without a session that reads `client` (which the caller keeps).
std::unique_ptr<shcore::polyglot::database::DbResult> result_over(
    const std::shared_ptr<QUARN_RES>& client);

}  // namespace database_test

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_TESTS_DATABASE_TEST_SUPPORT_H_
