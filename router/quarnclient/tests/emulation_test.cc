// What the client adds to the database: warnings and "show warnings", query attributes, and
// session tracking.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient_test_support.h"
#include "quarnclient/quarn.h"

namespace {

using namespace dbclient_test;

// Gives each test its own empty in-memory database, so warnings, attributes and tables never carry
// over. The attribute and tracking fixtures below build on it for the connection.
class dbclient_warnings : public ::testing::Test {
 protected:
  void SetUp() override { conn_ = open_memory(); }
  QUARN* db() { return conn_.get(); }
  Connection conn_;
};

TEST_F(dbclient_warnings, ShowWarningsListsThePreviousStatementsWarnings) {
  // The levels are given as an exact name, a number and a lower-case name; the listing must show
  // all three in the standard spelling, in the order they were raised.
  rows_of(db(),
          "SELECT warn('Warning', 1264, 'Out of range'), warn(2, 1048, 'Cannot be null'),"
          " warn('note', 1003, 'just so')");
  EXPECT_EQ(quarn_warning_count(db()), 3u);
  const std::vector<Row> listed = {{"Warning", "1264", "Out of range"},
                                   {"Error", "1048", "Cannot be null"},
                                   {"Note", "1003", "just so"}};

  ASSERT_EQ(query(db(), "show warnings"), 0) << error_of(db());
  Result result(quarn_store_result(db()));
  ASSERT_EQ(quarn_num_fields(result.get()), 3u);
  QUARN_FIELD* f = quarn_fetch_fields(result.get());
  EXPECT_STREQ(f[0].name, "Level");
  EXPECT_STREQ(f[1].name, "Code");
  EXPECT_EQ(f[1].type, QUARN_TYPE_LONG);
  // These flags and the type have to agree with the Code column that WarningList::to_result
  // builds.
  EXPECT_EQ(f[1].flags, QUARN_NOT_NULL_FLAG | QUARN_UNSIGNED_FLAG | QUARN_NUM_FLAG);
  EXPECT_STREQ(f[2].name, "Message");
  std::vector<Row> rows;
  while (auto row = fetch(result.get())) rows.push_back(*row);
  EXPECT_EQ(rows, listed);

  // Asking leaves them in place.
  EXPECT_EQ(quarn_warning_count(db()), 3u);
  // The statement is recognised in any letter case, with extra blanks and a closing semicolon.
  EXPECT_EQ(rows_of(db(), "  SHOW   Warnings ;"), listed);

  // An ordinary statement starts with an empty list, so the three warnings are gone although this
  // one raised none.
  rows_of(db(), "SELECT 1");
  EXPECT_EQ(quarn_warning_count(db()), 0u);
  EXPECT_TRUE(rows_of(db(), "show warnings").empty());
}

TEST_F(dbclient_warnings, ShowWarningsAsALaterStatementOfAText) {
  // Warnings belong to a statement, not to a whole text: the second statement lists what the first
  // one raised. The first result is never taken, and moving on must still work.
  ASSERT_EQ(query(db(), "SELECT warn(1, 5, 'w'); show warnings"), 0) << error_of(db());
  ASSERT_EQ(quarn_next_result(db()), 0) << error_of(db());
  Result listed(quarn_store_result(db()));
  EXPECT_EQ(fetch(listed.get()), (Row{"Warning", "5", "w"}));
  EXPECT_EQ(quarn_next_result(db()), -1);
}

// A streamed statement runs only as far as its rows are read, so the count grows during reading.
// With three rows it is 1 before the first fetch, 2 after two fetches and 3 at the end.
TEST_F(dbclient_warnings, StreamedRowsRaiseWarningsAsTheyAreRead) {
  run(db(), "CREATE TABLE t(x INT); INSERT INTO t VALUES (1), (2), (3)");
  ASSERT_EQ(query(db(), "SELECT warn('Note', x, 'row') FROM t"), 0);
  Result result(quarn_use_result(db()));
  // The first row is already computed when the result is handed out, so its warning counts before
  // any fetch.
  EXPECT_EQ(quarn_warning_count(db()), 1u);
  ASSERT_TRUE(fetch(result.get()));
  ASSERT_TRUE(fetch(result.get()));
  EXPECT_EQ(quarn_warning_count(db()), 2u);
  ASSERT_TRUE(fetch(result.get()));
  // The fetch past the last row ends the result and raises no further warning.
  EXPECT_FALSE(fetch(result.get()));
  EXPECT_EQ(quarn_warning_count(db()), 3u);
}

TEST_F(dbclient_warnings, FailedStatementIsListedAsAnError) {
  // 'Loud' is none of the three level names, so the argument check fails and its text becomes the
  // statement's error.
  EXPECT_NE(query(db(), "SELECT warn('Loud', 1, 'm')"), 0);
  EXPECT_STREQ(quarn_sqlstate(db()), "HY000");
  // Code and message are saved first, because the next query replaces the connection's error.
  unsigned int code = quarn_errno(db());
  std::string message = quarn_error(db());
  EXPECT_NE(message.find("level"), std::string::npos) << message;
  EXPECT_EQ(rows_of(db(), "show warnings"),
            (std::vector<Row>{{"Error", std::to_string(code), message}}));

  // One case for each remaining check: a negative code, a code that is a text, a null message, and
  // a level just past the highest number, 2.
  for (std::string_view bad : {"SELECT warn('Note', -1, 'm')", "SELECT warn('Note', 'x', 'm')",
                               "SELECT warn('Note', 1, NULL)", "SELECT warn(3, 1, 'm')"}) {
    EXPECT_NE(query(db(), bad), 0) << bad;
  }
}

// The query raises 2000 warnings with codes 1 to 2000. The sum reads the result of every warn()
// call and comes to 2000 because each call returns null.
TEST_F(dbclient_warnings, ListKeepsTheFirstWarningsButCountsAll) {
  EXPECT_EQ(rows_of(db(),
                    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2000)"
                    " SELECT sum(warn(1, n, 'w') IS NULL) FROM c"),
            (std::vector<Row>{{"2000"}}));
  EXPECT_EQ(quarn_warning_count(db()), 2000u);
  std::vector<Row> listed = rows_of(db(), "show warnings");
  // WarningList::kMaxKept is 1024, so the last kept entry is the 1024th raised and carries code
  // 1024; the later 976 are only counted.
  ASSERT_EQ(listed.size(), 1024u);
  EXPECT_EQ(listed.back(), (Row{"Warning", "1024", "w"}));
}

class dbclient_attributes : public dbclient_warnings {
 protected:
  // The bind holds only pointers, so the buffer and the length must stay alive until
  // quarn_bind_param has copied them. Without a length, a text buffer has to end in a zero byte.
  QUARN_BIND bind(enum_field_types type, void* buffer, unsigned long* length = nullptr,
                  bool is_unsigned = false) {
    QUARN_BIND b{};
    b.buffer_type = type;
    b.buffer = buffer;
    b.length = length;
    b.is_unsigned = is_unsigned;
    return b;
  }
};

// Attributes last for one query text, however many statements it has: both statements here see n,
// and the next text sees neither. An attribute that was never bound reads as null.
TEST_F(dbclient_attributes, SeenByExactlyOneQueryText) {
  std::string text = "hello";
  unsigned long text_length = text.size();
  long long number = 42;
  QUARN_BIND binds[] = {bind(QUARN_TYPE_STRING, text.data(), &text_length),
                        bind(QUARN_TYPE_LONGLONG, &number)};
  const char* names[] = {"s", "n"};
  ASSERT_FALSE(quarn_bind_param(db(), 2, binds, names)) << error_of(db());
  // The values were copied when bound.
  text = "HELLO";
  number = 7;

  ASSERT_EQ(query(db(),
                  "SELECT query_attribute('s'), query_attribute('n'), query_attribute('x');"
                  " SELECT query_attribute('n')"),
            0);
  Result first(quarn_store_result(db()));
  EXPECT_EQ(fetch(first.get()), (Row{"hello", "42", std::nullopt}));
  // The second statement runs within the same text, so n is still attached.
  ASSERT_EQ(quarn_next_result(db()), 0);
  Result second(quarn_store_result(db()));
  EXPECT_EQ(fetch(second.get()), (Row{"42"}));

  EXPECT_EQ(rows_of(db(), "SELECT query_attribute('s'), query_attribute('n')"),
            (std::vector<Row>{{std::nullopt, std::nullopt}}));
}

TEST_F(dbclient_attributes, ValuesOfEveryBufferType) {
  int8_t tiny = -1;
  uint8_t utiny = 255;
  int16_t year = 2024;
  uint32_t ulong_max = std::numeric_limits<uint32_t>::max();
  // This is 18446744073709551615, above the signed 64-bit maximum of 9223372036854775807, which is
  // why the case below expects it as a text and not as an integer.
  uint64_t ulonglong_max = std::numeric_limits<uint64_t>::max();
  float f = 1.5f;
  double d = 0.1;
  // The middle zero byte shows that a blob's size comes from its length, here 3.
  char blob[] = {'a', '\0', 'b'};
  unsigned long blob_length = sizeof blob;
  bool is_null = true;
  QUARN_TIME date{2024, 2, 29, 0, 0, 0, 0, false, QUARN_TIMESTAMP_DATE, 0};
  // Hours may go beyond a day, the fraction is in microseconds and the true marks a negative time,
  // which together give "-838:59:58.250000".
  QUARN_TIME time{0, 0, 0, 838, 59, 58, 250000, true, QUARN_TIMESTAMP_TIME, 0};
  QUARN_TIME datetime{2024, 2, 29, 13, 14, 15, 0, false, QUARN_TIMESTAMP_DATETIME, 0};
  const char* text = "plain";

  struct Case {
    // Serves as the attribute's name, as part of the SQL text and as the label of a failure.
    const char* name;
    QUARN_BIND bind;
    Row expected;  // typeof() and the value
  };
  // The buffer is only a valid address here: with the null flag set, its contents must not matter.
  QUARN_BIND null_by_flag = bind(QUARN_TYPE_LONGLONG, &d);
  null_by_flag.is_null = &is_null;
  const Case cases[] = {
      {"null", bind(QUARN_TYPE_NULL, nullptr), {"null", std::nullopt}},
      {"null_flag", null_by_flag, {"null", std::nullopt}},
      {"tiny", bind(QUARN_TYPE_TINY, &tiny), {"integer", "-1"}},
      {"utiny", bind(QUARN_TYPE_TINY, &utiny, nullptr, true), {"integer", "255"}},
      {"year", bind(QUARN_TYPE_YEAR, &year), {"integer", "2024"}},
      {"ulong", bind(QUARN_TYPE_LONG, &ulong_max, nullptr, true), {"integer", "4294967295"}},
      {"ulonglong",
       bind(QUARN_TYPE_LONGLONG, &ulonglong_max, nullptr, true),
       {"text", "18446744073709551615"}},
      {"float", bind(QUARN_TYPE_FLOAT, &f), {"real", "1.5"}},
      {"double", bind(QUARN_TYPE_DOUBLE, &d), {"real", "0.1"}},
      {"text", bind(QUARN_TYPE_VAR_STRING, const_cast<char*>(text)), {"text", "plain"}},
      {"blob", bind(QUARN_TYPE_BLOB, blob, &blob_length), {"blob", std::string("a\0b", 3)}},
      {"date", bind(QUARN_TYPE_DATE, &date), {"text", "2024-02-29"}},
      {"time", bind(QUARN_TYPE_TIME, &time), {"text", "-838:59:58.250000"}},
      {"datetime", bind(QUARN_TYPE_DATETIME, &datetime), {"text", "2024-02-29 13:14:15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round binds one attribute for the query that follows, so nothing is left over from the
    // case before.
    ASSERT_FALSE(quarn_bind_param(db(), 1, &c.bind, &c.name)) << error_of(db());
    std::string sql = std::string("SELECT typeof(query_attribute('") + c.name +
                      "')), query_attribute('" + c.name + "')";
    EXPECT_EQ(rows_of(db(), sql), (std::vector<Row>{c.expected}));
  }
}

// A bind takes effect as a whole or not at all. A refused one also drops the attributes bound
// before it, so the valid n from the first call does not reach the query either.
TEST_F(dbclient_attributes, RefusedBindAttachesNothing) {
  long long number = 1;
  QUARN_BIND good = bind(QUARN_TYPE_LONGLONG, &number);
  const char* name = "n";
  ASSERT_FALSE(quarn_bind_param(db(), 1, &good, &name));

  // The first bind is valid and the second has a type that is not accepted, so the error has to
  // name 'm', the second attribute.
  QUARN_BIND binds[] = {good, bind(static_cast<enum_field_types>(244), &number)};
  const char* names[] = {"n", "m"};
  EXPECT_TRUE(quarn_bind_param(db(), 2, binds, names));
  EXPECT_EQ(quarn_errno(db()), QUARN_CR_BAD_BIND);
  EXPECT_NE(std::string(quarn_error(db())).find("'m'"), std::string::npos) << error_of(db());
  EXPECT_EQ(rows_of(db(), "SELECT query_attribute('n')"), (std::vector<Row>{{std::nullopt}}));

  // The remaining calls each leave out one required pointer: the name, the array of binds, and the
  // buffer of a type that needs one.
  const char* no_name[] = {nullptr};
  EXPECT_TRUE(quarn_bind_param(db(), 1, &good, no_name));
  EXPECT_TRUE(quarn_bind_param(db(), 1, nullptr, names));
  QUARN_BIND no_buffer = bind(QUARN_TYPE_LONGLONG, nullptr);
  EXPECT_TRUE(quarn_bind_param(db(), 1, &no_buffer, &name));
}

TEST_F(dbclient_attributes, FailedQueryUsesUpItsAttributes) {
  long long number = 1;
  QUARN_BIND b = bind(QUARN_TYPE_LONGLONG, &number);
  const char* name = "n";
  ASSERT_FALSE(quarn_bind_param(db(), 1, &b, &name));
  // The misspelt keyword makes the text fail before any row is computed, yet the attribute counts
  // as used and the next query reads null.
  EXPECT_NE(query(db(), "SELEC query_attribute('n')"), 0);
  EXPECT_EQ(rows_of(db(), "SELECT query_attribute('n')"), (std::vector<Row>{{std::nullopt}}));
}

class dbclient_tracking : public dbclient_warnings {
 protected:
  // Walks the entries of one kind from the first to the last; a nonzero return ends the loop, so a
  // kind without entries gives an empty list. Each entry is copied by its length, without relying
  // on a closing zero byte.
  std::vector<std::string> entries(enum_session_state_type kind) {
    std::vector<std::string> found;
    const char* data = nullptr;
    size_t length = 0;
    for (int rc = quarn_session_track_get_first(db(), kind, &data, &length); rc == 0;
         rc = quarn_session_track_get_next(db(), kind, &data, &length)) {
      found.emplace_back(data, length);
    }
    return found;
  }
  std::vector<std::string> gtids() { return entries(QUARN_SESSION_TRACK_GTIDS); }
};

// Name and value arrive as two separate entries, so one variable gives a list of two. The id rises
// by exactly one from one statement to the next.
TEST_F(dbclient_tracking, StatementIdNameThenValue) {
  rows_of(db(), "SELECT 1");
  std::vector<std::string> first = entries(QUARN_SESSION_TRACK_SYSTEM_VARIABLES);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], "statement_id");
  rows_of(db(), "SELECT 2");
  std::vector<std::string> second = entries(QUARN_SESSION_TRACK_SYSTEM_VARIABLES);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(std::stoull(second[1]), std::stoull(first[1]) + 1);

  // None of these kinds has an entry after a plain SELECT, and values outside the known kinds must
  // give the same return value, not an error of their own.
  for (int kind : {1, 2, 4, 5, 99, -1}) {
    const char* data = nullptr;
    size_t length = 0;
    EXPECT_EQ(quarn_session_track_get_first(db(), static_cast<enum_session_state_type>(kind), &data,
                                            &length),
              1)
        << kind;
  }
}

// Follows the number at the end of the identifier. Creating the table takes the first number, the
// insert the next and the explicit transaction the one after; reads and failed writes take none.
TEST_F(dbclient_tracking, OneTransactionIdentifierPerCommittedWrite) {
  run(db(), "CREATE TABLE g(x INTEGER PRIMARY KEY)");
  std::vector<std::string> created = gtids();
  ASSERT_EQ(created.size(), 1u);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(
      created[0], parts,
      std::regex("([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}):(\\d+)")))
      << created[0];
  const std::string source = parts[1];
  const unsigned long first = std::stoul(parts[2]);
  // The source part must stay the same for the whole connection; only the number changes.
  auto gtid = [&](unsigned long n) { return source + ":" + std::to_string(n); };

  run(db(), "INSERT INTO g VALUES (1)");
  EXPECT_EQ(gtids(), std::vector<std::string>{gtid(first + 1)});

  rows_of(db(), "SELECT * FROM g");
  EXPECT_TRUE(gtids().empty());

  // A failed write commits nothing and uses no number.
  EXPECT_NE(query(db(), "INSERT INTO g VALUES (1)"), 0);
  EXPECT_TRUE(gtids().empty());

  // Only BEGIN runs here, and each quarn_next_result below runs one more statement. The two
  // inserts stay without an identifier until COMMIT, which gives a single one for both: first + 2,
  // since the failed insert used no number.
  ASSERT_EQ(query(db(), "BEGIN; INSERT INTO g VALUES (2); INSERT INTO g VALUES (3); COMMIT"), 0);
  EXPECT_TRUE(gtids().empty());
  ASSERT_EQ(quarn_next_result(db()), 0);
  EXPECT_TRUE(gtids().empty());
  ASSERT_EQ(quarn_next_result(db()), 0);
  EXPECT_TRUE(gtids().empty());
  ASSERT_EQ(quarn_next_result(db()), 0);
  EXPECT_EQ(gtids(), std::vector<std::string>{gtid(first + 2)});
  EXPECT_EQ(quarn_next_result(db()), -1);

  // Rows returned by a write are read after its commit; the identifier still belongs to it.
  ASSERT_EQ(query(db(), "INSERT INTO g VALUES (4) RETURNING x"), 0);
  // Streaming leaves the returned row to be read after the statement has done its write, and the
  // identifier has to be there once the rows are finished.
  Result returned(quarn_use_result(db()));
  EXPECT_EQ(fetch(returned.get()), (Row{"4"}));
  EXPECT_EQ(fetch(returned.get()), std::nullopt);
  EXPECT_EQ(gtids(), std::vector<std::string>{gtid(first + 3)});
}

}  // namespace
