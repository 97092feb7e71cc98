// Helpers for the client's tests: owning handles, and running SQL with failures reported
// through GoogleTest.
#ifndef ROUTER_QUARNCLIENT_TESTS_DBCLIENT_TEST_SUPPORT_H_
#define ROUTER_QUARNCLIENT_TESTS_DBCLIENT_TEST_SUPPORT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarnclient/quarn.h"

namespace dbclient_test {

struct CloseConnection {
  void operator()(QUARN* conn) const { quarn_close(conn); }
};
struct FreeResult {
  void operator()(QUARN_RES* result) const { quarn_free_result(result); }
};
using Connection = std::unique_ptr<QUARN, CloseConnection>;
using Result = std::unique_ptr<QUARN_RES, FreeResult>;

using Row = std::vector<std::optional<std::string>>;

// A connection to a new in-memory database, or to a file.
Connection open_memory();
Connection open_file(const std::string& path, unsigned int flags = 0);

// quarn_real_query of the whole text.
int query(QUARN* conn, std::string_view sql);

// "code state message" of the connection's error, for failure messages.
std::string error_of(QUARN* conn);

// Runs every statement of a text, discarding results; a failure fails the test.
void run(QUARN* conn, std::string_view sql);

// The rows of the first result set of a one-statement text, read stored.
std::vector<Row> rows_of(QUARN* conn, std::string_view sql);

// The next row of a result, or nothing at its end.
std::optional<Row> fetch(QUARN_RES* result);

// A path for a database file in a fresh temporary directory that is removed with it.
class TempDatabaseFile {
 public:
  TempDatabaseFile();
  ~TempDatabaseFile();
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace dbclient_test

#endif  // ROUTER_QUARNCLIENT_TESTS_DBCLIENT_TEST_SUPPORT_H_
