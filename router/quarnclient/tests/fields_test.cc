// Field records from declared types and from first values, and row texts written as a
// server writes them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dbclient_test_support.h"
#include "quarnclient/quarn.h"

namespace {

using namespace dbclient_test;

constexpr unsigned int kNum = QUARN_NUM_FLAG;
constexpr unsigned int kBin = QUARN_CHARSET_BINARY;
constexpr unsigned int kUtf8 = QUARN_CHARSET_UTF8MB4;

// The member order is the order of the braced lists in the tests: name, type, length, decimals,
// flags, charsetnr.
struct ExpectedField {
  const char* name;
  enum_field_types type;
  unsigned long length;
  unsigned int decimals;
  unsigned int flags;
  unsigned int charsetnr;
};

void expect_fields(QUARN_RES* result, const std::vector<ExpectedField>& expected) {
  // The size must match before the loop, which indexes the fields by the expected list. A failure
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(quarn_num_fields(result), expected.size());
  QUARN_FIELD* fields = quarn_fetch_fields(result);
  for (size_t i = 0; i < expected.size(); ++i) {
    const ExpectedField& e = expected[i];
    const QUARN_FIELD& f = fields[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(f.name, e.name);
    EXPECT_EQ(f.type, e.type);
    EXPECT_EQ(f.length, e.length);
    EXPECT_EQ(f.decimals, e.decimals);
    EXPECT_EQ(f.flags, e.flags);
    EXPECT_EQ(f.charsetnr, e.charsetnr);
  }
}

// A new in-memory database for each test, so tables of the same name do not collide.
class dbclient_fields : public ::testing::Test {
 protected:
  void SetUp() override { conn_ = open_memory(); }
  QUARN* db() { return conn_.get(); }
  // Runs the SQL and hands over the whole stored result, which the caller then owns.
  Result stored(std::string_view sql) {
    EXPECT_EQ(quarn_real_query(db(), sql.data(), sql.size()), 0) << sql << ": " << error_of(db());
    return Result(quarn_store_result(db()));
  }

  Connection conn_;
};

TEST_F(dbclient_fields, ServerTypesOfATableAndTheirTexts) {
  run(db(),
      "CREATE TABLE m(i INT, iu INT UNSIGNED, b BIGINT, d DECIMAL(10,2), f FLOAT, bt BIT(10),"
      " dt DATE, tm TIME, dtm DATETIME, j JSON, bl BLOB, e \"ENUM('small','medium')\");"
      "INSERT INTO m VALUES (-5, 7, 9007199254740993, 12.5, 1.5, 5, '2024-02-29', '838:59:59',"
      " '2024-02-29 13:14:15', '{\"a\":1}', x'ff00', 'medium')");
  // Lengths count characters for numbers and bytes for texts. INT has 10 digits and a sign, 11;
  // unsigned drops the sign, 10. DECIMAL(10,2) adds a sign and a point to its 10 digits, 12. The
  // ENUM takes its longest member, 'medium', at 4 bytes a character: 6 * 4 = 24. FLOAT without a
  // declared scale reports 31 decimals.
  const std::vector<ExpectedField> expected = {
      {"i", QUARN_TYPE_LONG, 11, 0, kNum, kBin},
      {"iu", QUARN_TYPE_LONG, 10, 0, kNum | QUARN_UNSIGNED_FLAG, kBin},
      {"b", QUARN_TYPE_LONGLONG, 20, 0, kNum, kBin},
      {"d", QUARN_TYPE_NEWDECIMAL, 12, 2, kNum, kBin},
      {"f", QUARN_TYPE_FLOAT, 12, 31, kNum, kBin},
      {"bt", QUARN_TYPE_BIT, 10, 0, QUARN_UNSIGNED_FLAG, kBin},
      {"dt", QUARN_TYPE_DATE, 10, 0, 0, kBin},
      {"tm", QUARN_TYPE_TIME, 10, 0, 0, kBin},
      {"dtm", QUARN_TYPE_DATETIME, 19, 0, 0, kBin},
      {"j", QUARN_TYPE_JSON, 4294967295, 0, QUARN_BLOB_FLAG, kUtf8},
      {"bl", QUARN_TYPE_BLOB, 65535, 0, QUARN_BLOB_FLAG | QUARN_BINARY_FLAG, kBin},
      {"e", QUARN_TYPE_STRING, 24, 0, QUARN_ENUM_FLAG, kUtf8},
  };
  // The BIGINT is 2^53 + 1, which would change if it passed through a double. DECIMAL pads 12.5 to
  // its two decimals. BIT(10) needs two bytes, high byte first, so 5 becomes 00 05.
  const Row texts = {"-5",
                     "7",
                     "9007199254740993",
                     "12.50",
                     "1.5",
                     std::string("\x00\x05", 2),
                     "2024-02-29",
                     "838:59:59",
                     "2024-02-29 13:14:15",
                     "{\"a\":1}",
                     std::string("\xff\x00", 2),
                     "medium"};

  Result result = stored("SELECT * FROM m");
  expect_fields(result.get(), expected);
  EXPECT_EQ(fetch(result.get()), texts);

  // A streamed result describes itself the same way before its first row.
  ASSERT_EQ(quarn_real_query(db(), "SELECT * FROM m", 15), 0);
  Result streamed(quarn_use_result(db()));
  expect_fields(streamed.get(), expected);
  EXPECT_EQ(fetch(streamed.get()), texts);
}

TEST_F(dbclient_fields, NamesOfTableColumnsAndExpressions) {
  run(db(), "CREATE TABLE m(i INT); INSERT INTO m VALUES (1)");
  // A plain column keeps its origin beside the alias: label is the name and i the original name.
  // The sum comes from no column, so its original name, table and database are empty, while the
  // catalog is filled in for both.
  Result result = stored("SELECT i AS label, i + 1 AS sum FROM m");
  QUARN_FIELD* f = quarn_fetch_fields(result.get());
  EXPECT_STREQ(f[0].name, "label");
  EXPECT_STREQ(f[0].org_name, "i");
  EXPECT_STREQ(f[0].table, "m");
  EXPECT_STREQ(f[0].org_table, "m");
  EXPECT_STREQ(f[0].db, "main");
  EXPECT_STREQ(f[0].catalog, "def");
  EXPECT_STREQ(f[1].name, "sum");
  EXPECT_STREQ(f[1].org_name, "");
  EXPECT_STREQ(f[1].table, "");
  EXPECT_STREQ(f[1].db, "");
  EXPECT_STREQ(f[1].catalog, "def");
}

TEST_F(dbclient_fields, MoreDeclaredTypesAndKeyFlags) {
  // The table stays empty, so every field below has to come from the declared type alone. Types
  // with quotes or a trailing word are written as quoted identifiers so that the database accepts
  // them as a type name.
  run(db(),
      "CREATE TABLE k(id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(20) NOT NULL,"
      " c CHAR(3), vb VARBINARY(8), s \"SET('a','bc','def')\", tx TEXT, ts TIMESTAMP(3),"
      " d6 DATETIME(6), vec VECTOR(3), g POINT, yr YEAR, bo BOOLEAN,"
      " nc NATIONAL CHARACTER VARYING(5), dp DOUBLE PRECISION, fd FLOAT(7,3), f53 FLOAT(53),"
      " n NUMERIC, du \"DECIMAL(5,0) UNSIGNED\", z INT ZEROFILL, lb LONGBLOB)");
  Result result = stored("SELECT * FROM k");
  // Character lengths are multiplied by 4: VARCHAR(20) gives 80 and TEXT 65535 * 4 = 262140. The
  // SET counts all members and the commas between them, (1 + 2 + 3 + 2) * 4 = 32. A fraction adds
  // a point and its digits to 19, so TIMESTAMP(3) has 23 and DATETIME(6) 26. VECTOR(3) takes 4
  // bytes an element, 12. FLOAT(53) becomes a double, NUMERIC means 10 digits without decimals
  // plus a sign, 11, and ZEROFILL implies unsigned.
  expect_fields(
      result.get(),
      {{"id", QUARN_TYPE_LONG, 11, 0, kNum | QUARN_PRI_KEY_FLAG | QUARN_AUTO_INCREMENT_FLAG, kBin},
       {"name", QUARN_TYPE_VAR_STRING, 80, 0, QUARN_NOT_NULL_FLAG, kUtf8},
       {"c", QUARN_TYPE_STRING, 12, 0, 0, kUtf8},
       {"vb", QUARN_TYPE_VAR_STRING, 8, 0, QUARN_BINARY_FLAG, kBin},
       {"s", QUARN_TYPE_STRING, 32, 0, QUARN_SET_FLAG, kUtf8},
       {"tx", QUARN_TYPE_BLOB, 262140, 0, QUARN_BLOB_FLAG, kUtf8},
       {"ts", QUARN_TYPE_TIMESTAMP, 23, 3, QUARN_TIMESTAMP_FLAG, kBin},
       {"d6", QUARN_TYPE_DATETIME, 26, 6, 0, kBin},
       {"vec", QUARN_TYPE_VECTOR, 12, 0, QUARN_BINARY_FLAG, kBin},
       {"g", QUARN_TYPE_GEOMETRY, 4294967295, 0, QUARN_BLOB_FLAG | QUARN_BINARY_FLAG, kBin},
       {"yr", QUARN_TYPE_YEAR, 4, 0, kNum | QUARN_UNSIGNED_FLAG | QUARN_ZEROFILL_FLAG, kBin},
       {"bo", QUARN_TYPE_TINY, 1, 0, kNum, kBin},
       {"nc", QUARN_TYPE_VAR_STRING, 20, 0, 0, kUtf8},
       {"dp", QUARN_TYPE_DOUBLE, 22, 31, kNum, kBin},
       {"fd", QUARN_TYPE_FLOAT, 7, 3, kNum, kBin},
       {"f53", QUARN_TYPE_DOUBLE, 22, 31, kNum, kBin},
       {"n", QUARN_TYPE_NEWDECIMAL, 11, 0, kNum, kBin},
       {"du", QUARN_TYPE_NEWDECIMAL, 5, 0, kNum | QUARN_UNSIGNED_FLAG, kBin},
       {"z", QUARN_TYPE_LONG, 10, 0, kNum | QUARN_UNSIGNED_FLAG | QUARN_ZEROFILL_FLAG, kBin},
       {"lb", QUARN_TYPE_BLOB, 4294967295, 0, QUARN_BLOB_FLAG | QUARN_BINARY_FLAG, kBin}});
  EXPECT_EQ(fetch(result.get()), std::nullopt);
}

TEST_F(dbclient_fields, ExpressionsTakeTheirTypeFromTheFirstValue) {
  // WHATEVER is no known type, so the column is described by its first value, the integer 3,
  // although a text follows.
  run(db(), "CREATE TABLE w(v WHATEVER); INSERT INTO w VALUES (3), ('x')");
  struct Case {
    std::string_view sql;
    ExpectedField field;
  };
  // With no declared type the first row decides. Text length is again 4 bytes a character, so
  // 'abc' gives 12, while a blob counts plain bytes, 2 for x'0102'. A null first value or no row
  // at all gives a text field of length 0.
  const Case cases[] = {
      {"SELECT 1 AS e", {"e", QUARN_TYPE_LONGLONG, 21, 0, kNum, kBin}},
      {"SELECT 1.5 AS e", {"e", QUARN_TYPE_DOUBLE, 22, 31, kNum, kBin}},
      {"SELECT 'abc' AS e", {"e", QUARN_TYPE_VAR_STRING, 12, 0, 0, kUtf8}},
      {"SELECT x'0102' AS e",
       {"e", QUARN_TYPE_BLOB, 2, 0, QUARN_BLOB_FLAG | QUARN_BINARY_FLAG, kBin}},
      // Never the NULL type, which would turn every later value into null.
      {"SELECT NULL AS e UNION ALL SELECT 5", {"e", QUARN_TYPE_VAR_STRING, 0, 0, 0, kUtf8}},
      {"SELECT 1 AS e WHERE 0", {"e", QUARN_TYPE_VAR_STRING, 0, 0, 0, kUtf8}},
      // A declared type the table does not know counts as none.
      {"SELECT v AS e FROM w", {"e", QUARN_TYPE_LONGLONG, 21, 0, kNum, kBin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Result result = stored(c.sql);
    expect_fields(result.get(), {c.field});
  }
  // The 5 after the leading null must still arrive, as text, although the field was described
  // before it was seen.
  EXPECT_EQ(rows_of(db(), "SELECT NULL AS e UNION ALL SELECT 5"),
            (std::vector<Row>{{std::nullopt}, {"5"}}));
}

// Both SQL parts are pasted into statements as they stand, so a text value has to bring its own
// quotes.
struct TextCase {
  const char* declared;
  const char* value;  // an SQL literal
  std::string text;
};

class dbclient_fields_text : public dbclient_fields,
                             public ::testing::WithParamInterface<TextCase> {};

// Sends one value through a one-column table of the declared type and compares the text that comes
// back.
TEST_P(dbclient_fields_text, ValueIsWrittenAsTheServerWould) {
  const TextCase& c = GetParam();
  run(db(), std::string("CREATE TABLE v(c ") + c.declared + ")");
  run(db(), std::string("INSERT INTO v VALUES (") + c.value + ")");
  EXPECT_EQ(rows_of(db(), "SELECT c FROM v"), (std::vector<Row>{{c.text}}))
      << c.declared << " " << c.value;
}

// Covers the edges of each format. 1e15 is the first magnitude in exponent form, while
// 123456789012345.6 stays fixed. 3.4e39 exceeds the range of a float and must not turn into inf.
// ZEROFILL pads 42 to ten digits and YEAR pads 5 to four. BIT gives its bytes high first: 258 is 1
// * 256 + 2, so 01 02, and -1 in 64 bits is eight ff bytes. 18446744073709551615 does not fit a
// signed 64-bit integer and comes back as a rounded real.
INSTANTIATE_TEST_SUITE_P(
    dbclient_fields, dbclient_fields_text,
    ::testing::Values(
        TextCase{"DECIMAL(10,2)", "12", "12.00"}, TextCase{"DECIMAL(10,2)", "-0.5", "-0.50"},
        TextCase{"DECIMAL(10,2)", "'12.5'", "12.50"}, TextCase{"DECIMAL(6,0)", "7", "7"},
        TextCase{"FLOAT", "0.1", "0.1"}, TextCase{"FLOAT", "16777216", "16777216"},
        TextCase{"FLOAT", "1e20", "1e20"}, TextCase{"FLOAT", "3.4e39", "3.4e39"},
        TextCase{"FLOAT", "-1.5e-20", "-1.5e-20"}, TextCase{"FLOAT(7,3)", "1.5", "1.500"},
        TextCase{"DOUBLE", "0.1", "0.1"}, TextCase{"DOUBLE", "1e15", "1e15"},
        TextCase{"DOUBLE", "123456789012345.6", "123456789012345.6"},
        TextCase{"DOUBLE", "0.000001", "0.000001"}, TextCase{"DOUBLE", "1e-16", "1e-16"},
        TextCase{"DOUBLE", "2", "2"}, TextCase{"INT UNSIGNED ZEROFILL", "42", "0000000042"},
        TextCase{"YEAR", "2024", "2024"}, TextCase{"YEAR", "5", "0005"},
        TextCase{"BIT(1)", "1", std::string("\x01", 1)},
        TextCase{"BIT(64)", "-1", std::string(8, '\xff')},
        TextCase{"BIT(16)", "258", std::string("\x01\x02", 2)}, TextCase{"BOOLEAN", "1", "1"},
        // Values whose storage class does not fit the declared type keep their own text.
        TextCase{"INT", "'abc'", "abc"}, TextCase{"INT", "1.5", "1.5"},
        TextCase{"BIT(10)", "'x'", "x"}, TextCase{"DATE", "20240229", "20240229"},
        TextCase{"DECIMAL(10,2)", "'n/a'", "n/a"},
        TextCase{"BIGINT UNSIGNED", "18446744073709551615", "1.8446744073709552e19"},
        TextCase{"BLOB", "x'00ff'", std::string("\x00\xff", 2)}, TextCase{"TEXT", "5", "5"}));

TEST_F(dbclient_fields, ExpressionRealsAreShortestDoubles) {
  // 1.0 loses its point, 0.1 + 0.2 needs 17 digits to read back as the same double, and the
  // products overflow to the two infinities.
  EXPECT_EQ(rows_of(db(), "SELECT 1.0, 2.5e-20, 0.1 + 0.2, 1e308 * 10, -1e308 * 10"),
            (std::vector<Row>{{"1", "2.5e-20", "0.30000000000000004", "inf", "-inf"}}));
}

}  // namespace
