// Canned results: exact fields and rows for values the database cannot hold, on their own
// and as the answer a connection gives to one query text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbclient_test_support.h"
#include "quarnclient/quarn.h"

namespace {

using dbclient_test::error_of;
using dbclient_test::fetch;
using dbclient_test::Result;
using dbclient_test::Row;

// Two fields a database of this kind cannot report: an unsigned BIGINT (whose values it
// cannot hold) and a field type and flag it does not know.
std::vector<QUARN_FIELD> unusual_fields(std::string& name_a, std::string& name_b) {
  // The braces zero every member, so whatever is not set below stays null or 0. The name pointers
  // refer to the caller's strings, which must outlive the use of the returned fields.
  QUARN_FIELD a{};
  a.name = name_a.data();
  a.org_name = name_a.data();
  a.table = const_cast<char*>("t");
  a.type = QUARN_TYPE_LONGLONG;
  a.length = 20;
  a.flags = QUARN_UNSIGNED_FLAG | QUARN_NUM_FLAG;
  a.charsetnr = QUARN_CHARSET_BINARY;
  QUARN_FIELD b{};
  b.name = name_b.data();
  b.type = QUARN_TYPE_VARCHAR;
  // The extra bit has no named constant here; the tests check that it passes through unchanged.
  b.flags = QUARN_NOT_NULL_FLAG | 0x40000;
  b.length = 7;
  b.decimals = 3;
  b.charsetnr = 45;
  return {a, b};
}

TEST(dbclient_canned, ResultHoldsExactlyTheGivenFieldsAndRows) {
  std::string name_a = "big";
  std::string name_b = "odd";
  std::vector<QUARN_FIELD> fields = unusual_fields(name_a, name_b);
  // Cells lie row after row: two fields and two rows take four entries. The zero byte inside the
  // second value survives only because its length is given as 3, and a null pointer stands for an
  // SQL null.
  const char* values[] = {"18446744073709551615", "x\0y", nullptr, "plain"};
  unsigned long lengths[] = {20, 3, 0, 5};
  Result result(quarn_canned_result(fields.data(), 2, values, lengths, 2));
  ASSERT_NE(result, nullptr);
  // Everything was copied.
  name_a = "changed";
  name_b = "changed";

  ASSERT_EQ(quarn_num_fields(result.get()), 2u);
  EXPECT_EQ(quarn_num_rows(result.get()), 2u);
  QUARN_FIELD* f = quarn_fetch_fields(result.get());
  EXPECT_STREQ(f[0].name, "big");
  EXPECT_STREQ(f[0].org_name, "big");
  EXPECT_STREQ(f[0].table, "t");
  // A name left null in the input reads back as an empty string, not as a null pointer.
  EXPECT_STREQ(f[0].db, "");
  EXPECT_EQ(f[0].type, QUARN_TYPE_LONGLONG);
  EXPECT_EQ(f[0].flags, QUARN_UNSIGNED_FLAG | QUARN_NUM_FLAG);
  EXPECT_STREQ(f[1].name, "odd");
  EXPECT_EQ(f[1].type, QUARN_TYPE_VARCHAR);
  EXPECT_EQ(f[1].flags, QUARN_NOT_NULL_FLAG | 0x40000u);
  EXPECT_EQ(f[1].length, 7u);
  EXPECT_EQ(f[1].decimals, 3u);
  EXPECT_EQ(f[1].charsetnr, 45u);

  // The second pass shows that seeking to row 0 after the end makes the same rows readable again.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(fetch(result.get()), (Row{"18446744073709551615", std::string("x\0y", 3)}));
    EXPECT_EQ(fetch(result.get()), (Row{std::nullopt, "plain"}));
    EXPECT_EQ(fetch(result.get()), std::nullopt);
    quarn_data_seek(result.get(), 0);
  }
}

// With no lengths array each text ends at its zero byte, so "abc" has length 3. One field and two
// values make two rows.
TEST(dbclient_canned, LengthsDefaultToTheTexts) {
  QUARN_FIELD field{};
  const char* values[] = {"abc", "de"};
  Result result(quarn_canned_result(&field, 1, values, nullptr, 2));
  EXPECT_EQ(fetch(result.get()), (Row{"abc"}));
  EXPECT_EQ(fetch(result.get()), (Row{"de"}));
  EXPECT_STREQ(quarn_fetch_fields(result.get())[0].name, "");

  // Missing fields, or missing values when a row is promised, give a null result instead of a
  // crash.
  EXPECT_EQ(quarn_canned_result(nullptr, 1, values, nullptr, 1), nullptr);
  EXPECT_EQ(quarn_canned_result(&field, 1, nullptr, nullptr, 1), nullptr);
}

TEST(dbclient_canned, ConnectionAnswersAQueryTextWithACopy) {
  dbclient_test::Connection conn = dbclient_test::open_memory();
  std::string name_a = "big";
  std::string name_b = "odd";
  std::vector<QUARN_FIELD> fields = unusual_fields(name_a, name_b);
  const char* values[] = {"18446744073709551615", "v"};
  const std::string text = "SELECT canned";
  {
    // The inner scope frees this result before the first query, so the answers below can only come
    // from a copy held by the connection.
    Result answer(quarn_canned_result(fields.data(), 2, values, nullptr, 1));
    ASSERT_EQ(quarn_canned_answer(conn.get(), text.data(), text.size(), answer.get()), 0);
  }
  // Both ways of reading must give the same answer, and the second round shows that an answer is
  // not used up by one query.
  for (bool streamed : {false, true}) {
    ASSERT_EQ(quarn_real_query(conn.get(), text.data(), text.size()), 0) << error_of(conn.get());
    // Until the result has been taken, the affected row count is the all-ones value.
    EXPECT_EQ(quarn_affected_rows(conn.get()), ~0ULL);
    Result result(streamed ? quarn_use_result(conn.get()) : quarn_store_result(conn.get()));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(quarn_fetch_fields(result.get())[1].flags, QUARN_NOT_NULL_FLAG | 0x40000u);
    EXPECT_EQ(fetch(result.get()), (Row{"18446744073709551615", "v"}));
    EXPECT_EQ(fetch(result.get()), std::nullopt);
    // A canned answer is a single result, so nothing follows it.
    EXPECT_EQ(quarn_next_result(conn.get()), -1);
  }

  // Only that exact text is answered, and a null result withdraws the answer.
  EXPECT_NE(quarn_real_query(conn.get(), "select canned", 13), 0);
  // The same text fails on the next line, because without its answer it reaches the database as
  // ordinary SQL that names no known column.
  ASSERT_EQ(quarn_canned_answer(conn.get(), text.data(), text.size(), nullptr), 0);
  EXPECT_NE(quarn_real_query(conn.get(), text.data(), text.size()), 0);

  ASSERT_EQ(quarn_real_query(conn.get(), "SELECT 1", 8), 0);
  // A result that is still being streamed is refused as an answer; only the error code is checked,
  // and "x" is never run.
  Result streamed(quarn_use_result(conn.get()));
  EXPECT_NE(quarn_canned_answer(conn.get(), "x", 1, streamed.get()), 0);
  EXPECT_EQ(quarn_errno(conn.get()), QUARN_CR_BAD_ARGUMENT);
}

}  // namespace
