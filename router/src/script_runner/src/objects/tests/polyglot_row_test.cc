// The script Row and Column objects: every column type converted into its value, members by
// name, by position and through getField, and the properties of a column.
#include "objects/polyglot_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "objects/polyglot_column.h"
#include "objects/polyglot_date.h"
#include "objects/polyglot_result.h"
#include "objects/tests/script_objects_test_support.h"
#include "utils/script_runner_exception.h"

namespace {

using objects_test::object_of;
using objects_test::Script_database;
using objects_test::shown;
using objects_test::shown_fields;
using shcore::Value;
using shcore::polyglot::Column;
using shcore::polyglot::Row;

struct Conversion {
  const char* declared;  // the column's declared type
  const char* literal;   // the SQL literal stored in it
  const char* expected;  // shown() of the value a script gets
};

// Every column type through a real table: its stored value and the value of the Row.
TEST(script_db_objects_row, ValuesFollowTheColumnTypes) {
  // Each entry becomes one column of a single table, so covering another type takes one more line.
  // DECIMAL comes out as a String, which keeps its scale: 10.5 in DECIMAL(10,2) is 10.50. The ENUM
  // and SET declarations stand in double quotes, which makes the whole text, inner quotes and
  // commas included, one type name. A zero DATETIME is still a Date with both parts, not Null.
  const Conversion conversions[] = {
      {"INT", "-7", "Integer -7"},
      {"INT UNSIGNED", "4000000000", "UInteger 4000000000"},
      {"BIGINT", "-9223372036854775808", "Integer -9223372036854775808"},
      {"DECIMAL(10,2)", "10.5", "String 10.50"},
      {"FLOAT", "0.1", "Float 0.1"},
      {"DOUBLE", "0.1", "Float 0.1"},
      {"BIT(3)", "5", "UInteger 5"},
      {"VARCHAR(10)", "'text'", "String text"},
      {"JSON", "'{\"a\": [1, 2]}'", "String {\"a\": [1, 2]}"},
      {"\"ENUM('small','large')\"", "'large'", "String large"},
      {"\"SET('a','b')\"", "'a,b'", "String a,b"},
      {"DATE", "'2024-02-29'", "Date 2024-02-29 (date)"},
      {"TIME", "'10:20'", "Date 10:20:00 (time)"},
      {"DATETIME", "'2024-02-29 10:11:12.5'", "Date 2024-02-29 10:11:12.500000 (date, time)"},
      {"DATETIME", "'0000-00-00 00:00:00'", "Date 0000-00-00 00:00:00 (date, time)"},
      {"BLOB", "X'FF00FE'", "Binary ff00fe"},
      {"VARBINARY(4)", "X'00'", "Binary 00"},
      {"VECTOR(2)", "X'0000803F00000040'", "Binary 0000803f00000040"},
      {"GEOMETRY", "X'01020304'", "Binary 01020304"},
      {"INT", "NULL", "Null"},
      {"BLOB", "NULL", "Null"},
      {"DATE", "NULL", "Null"},
  };
  Script_database db;
  std::string columns;
  std::string values;
  std::vector<std::string> expected;
  // Column definitions, literals and expected values grow together, so position i means the same
  // conversion in all three. The names c0, c1 and so on keep the columns apart.
  for (std::size_t i = 0; i < std::size(conversions); ++i) {
    const std::string separator = i == 0 ? "" : ", ";
    columns += separator + "c" + std::to_string(i) + " " + conversions[i].declared;
    values += separator + conversions[i].literal;
    expected.emplace_back(conversions[i].expected);
  }
  db.execute("CREATE TABLE t(" + columns + "); INSERT INTO t VALUES (" + values + ")");

  const auto result = db.result("SELECT * FROM t");
  const auto row = result->fetch_one();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown_fields(*row), expected);
  // The table has one row, so the next fetch gives a null pointer.
  EXPECT_EQ(result->fetch_one(), nullptr);
}

// Values the database cannot hold, as a server sends them.
TEST(script_db_objects_row, ValuesOfCannedColumns) {
  using Field = database_test::Canned_field;
  Script_database db;
  // Ties the statement text to a ready-made answer whose column types, flags and lengths are set
  // by hand. The BIT(64) value of eight 0xff bytes and the largest unsigned BIGINT both have to
  // give 2^64 - 1, which no signed 64-bit integer holds. A column of the NULL type gives Null
  // whatever text comes with it. The binary text is built with its length because it starts with a
  // zero byte.
  db.answer("SELECT canned",
            database_test::canned(
                {Field{.type = QUARN_TYPE_LONGLONG, .flags = QUARN_UNSIGNED_FLAG, .length = 20},
                 Field{.type = QUARN_TYPE_BIT, .flags = QUARN_UNSIGNED_FLAG, .length = 64},
                 Field{.type = QUARN_TYPE_NULL},
                 Field{.type = QUARN_TYPE_GEOMETRY,
                       .flags = QUARN_BINARY_FLAG,
                       .charsetnr = QUARN_CHARSET_BINARY},
                 Field{.type = QUARN_TYPE_NEWDECIMAL, .length = 5, .decimals = 2}},
                {"18446744073709551615", std::string(8, '\xff'), "ignored", std::string("\0\1", 2),
                 "-0.50"}));
  const auto row = db.result("SELECT canned")->fetch_one();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(shown_fields(*row), (std::vector<std::string>{"UInteger 18446744073709551615",
                                                          "UInteger 18446744073709551615", "Null",
                                                          "Binary 0001", "String -0.50"}));
}

// A value that cannot be converted fails the fetch with the reason.
TEST(script_db_objects_row, ValuesThatFailTheFetch) {
  struct Case {
    const char* declared;
    const char* literal;
    const char* error;
  };
  // The database stores these texts although they do not fit the declared type, even 'abc' in an
  // INT column, so the conversion made by the fetch is the first to object. 838:59:59 is a legal
  // SQL TIME, but a Date holds hours 0 to 23.
  const Case cases[] = {
      {"TIME", "'838:59:59'", "Valid hour range is 0-23"},
      {"TIME", "'-12:00:00'", "Invalid date value '-12:00:00'"},
      {"DATE", "'2024-13-01'", "Valid month range is 0-12"},
      {"INT", "'abc'", "get_int(0): field value is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    // A new database per case lets each one create its own table t.
    Script_database db;
    db.execute(std::string("CREATE TABLE t(v ") + c.declared + "); INSERT INTO t VALUES (" +
               c.literal + ")");
    // Stays outside the try block: running the query must succeed, and the error belongs to
    // fetch_one.
    const auto result = db.result("SELECT v FROM t");
    try {
      (void)result->fetch_one();
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// Fields by name, by position and through getField, with labels that repeat or name a member.
TEST(script_db_objects_row, MembersOfARow) {
  Script_database db;
  // The labels are chosen to clash: length and getField are also members of the Row itself, and a
  // occurs twice.
  const auto row = db.result("SELECT 1 AS length, 2 AS a, 3 AS a, 4 AS getField")->fetch_one();
  ASSERT_NE(row, nullptr);

  EXPECT_EQ(row->class_name(), "Row");
  EXPECT_TRUE(row->is_indexed());
  EXPECT_EQ(row->length(), 4u);
  // By name, the Row's own length wins over the column of that label: the answer is 4, the number
  // of fields, not the column's value 1. Position 0 and getField still reach the column.
  EXPECT_EQ(shown(row->get_member("length")), "Integer 4");
  // The first of equal labels answers to the name. The second a, with the value 3, is read by its
  // position, 2.
  EXPECT_EQ(shown(row->get_member("a")), "Integer 2");
  EXPECT_EQ(shown(row->get_member("A")), "Undefined");
  EXPECT_EQ(shown(row->get_member("b")), "Undefined");
  EXPECT_EQ(shown(row->get_member(0)), "Integer 1");
  EXPECT_EQ(shown(row->get_member(2)), "Integer 3");
  // Positions run from 0 to 3, so 4 is one past the end and gives Undefined instead of an error.
  EXPECT_EQ(shown(row->get_member(4)), "Undefined");

  for (const char* name : {"length", "a", "getField"}) EXPECT_TRUE(row->has_member(name)) << name;
  for (const char* name : {"A", "b", ""}) EXPECT_FALSE(row->has_member(name)) << name;
  // The first four names are the labels in column order, repeats included. The last getField is
  // the method, and the Row's own length is not listed in addition.
  EXPECT_EQ(row->get_members(),
            (std::vector<std::string>{"length", "a", "a", "getField", "getField"}));

  // getField looks at the fields alone, so labels that name a member of the Row reach their
  // columns: length is 1 here, not 4.
  EXPECT_EQ(shown(row->call("getField", {Value("length")})), "Integer 1");
  EXPECT_EQ(shown(row->call("getField", {Value("a")})), "Integer 2");
  EXPECT_EQ(shown(row->call("getField", {Value("getField")})), "Integer 4");
  EXPECT_EQ(shown(row->call("other", {Value("a")})), "Undefined");

  const auto object = row->as_object();
  ASSERT_NE(object, nullptr);
  // The object has one entry per label with the first value kept, so the second a is missing. Its
  // keys are shown in sorted order, not in column order.
  EXPECT_EQ(Value(object).descr(), R"({"a": 2, "getField": 4, "length": 1})");
}

TEST(script_db_objects_row, LengthAndGetFieldErrors) {
  Script_database db;
  const auto row = db.result("SELECT 1 AS a")->fetch_one();
  ASSERT_NE(row, nullptr);
  // No column is called length here, so this is the Row's own member.
  EXPECT_TRUE(row->has_member("length"));
  EXPECT_EQ(shown(row->get_member("length")), "Integer 1");
  // getField is stricter than get_member, which gives Undefined for an unknown name. Case matters
  // in both: the column is a, not A.
  try {
    (void)row->call("getField", {Value("A")});
    ADD_FAILURE() << "no error";
  } catch (const shcore::polyglot::Script_runner_exception& e) {
    EXPECT_STREQ(e.type_name(), "InvalidMemberException");
    EXPECT_STREQ(e.what(), "Field A does not exist");
  }
  // A wrong number of arguments and an argument of the wrong kind raise different exception types.
  // Null is the right count but no field name.
  EXPECT_THROW((void)row->call("getField", {}), std::invalid_argument);
  EXPECT_THROW((void)row->call("getField", {Value("a"), Value("a")}), std::invalid_argument);
  EXPECT_THROW((void)row->call("getField", {Value(nullptr)}), shcore::Type_error);
}

TEST(script_db_objects_row, RowNeedsANameForEveryField) {
  Script_database db;
  const auto client = database_test::canned({{}, {}}, {"x", "y"});
  const auto result = database_test::result_over(client);
  // A plain pointer to the database's row, not owned here, so result has to stay in scope while
  // the Row is built. The row has two fields and the list one name, which the Row constructor must
  // refuse.
  const auto* row = result->fetch_one();
  ASSERT_NE(row, nullptr);
  EXPECT_THROW(Row({"only"}, *row), std::invalid_argument);
}

// The Column objects of a result's column cache.
TEST(script_db_objects_row, ColumnProperties) {
  Script_database db;
  db.execute(
      "CREATE TABLE t(id INT NOT NULL, big BIGINT UNSIGNED, code INT UNSIGNED ZEROFILL,"
      " name VARCHAR(10), price DECIMAL(6,2))");
  // The alias makes the label of the first column, ident, differ from its name, id; for the others
  // the two are equal.
  const auto result = db.result("SELECT id AS ident, big, code, name, price FROM t");
  const auto columns = result->get_columns();
  ASSERT_EQ(columns->size(), 5u);
  EXPECT_EQ(result->get_column_names(),
            (std::vector<std::string>{"ident", "big", "code", "name", "price"}));

  // Serves twice: properties() must give exactly this list in this order, and the values below are
  // read in the same order to match the entries of expected.
  const std::vector<std::string> properties = {
      "schemaName", "tableName",        "tableLabel",   "columnName", "columnLabel", "type",
      "length",     "fractionalDigits", "numberSigned", "zeroFill",   "flags"};
  // One entry per selected column. numberSigned is false for the text column as well as for the
  // unsigned ones. The length of name is 40, ten characters of up to four bytes, and that of price
  // is 8, six digits with a sign and a point. In flags each name is followed by a space, so a
  // non-empty text ends in one, and name, which has no flags, leaves just the type prefix.
  const std::vector<std::vector<std::string>> expected = {
      {"String main", "String t", "String t", "String id", "String ident", "String Int",
       "UInteger 11", "Integer 0", "Bool true", "Bool false", "String NOT_NULL NUM "},
      {"String main", "String t", "String t", "String big", "String big", "String BigInt",
       "UInteger 20", "Integer 0", "Bool false", "Bool false", "String UNSIGNED NUM "},
      {"String main", "String t", "String t", "String code", "String code", "String Int",
       "UInteger 10", "Integer 0", "Bool false", "Bool true", "String UNSIGNED ZEROFILL NUM "},
      {"String main", "String t", "String t", "String name", "String name", "String String",
       "UInteger 40", "Integer 0", "Bool false", "Bool false", "String "},
      {"String main", "String t", "String t", "String price", "String price", "String Decimal",
       "UInteger 8", "Integer 2", "Bool true", "Bool false", "String NUM "},
  };
  for (std::size_t i = 0; i < columns->size(); ++i) {
    const auto column = object_of<Column>((*columns)[i]);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->class_name(), "Column");
    EXPECT_EQ(*column->properties(), properties);
    EXPECT_TRUE(column->has_member("columnLabel"));
    // A name outside the list is no member, and reading it gives Undefined without an error.
    EXPECT_FALSE(column->has_member("catalog"));
    EXPECT_EQ(shown(column->get_member("catalog")), "Undefined");
    std::vector<std::string> values;
    for (const std::string& name : properties) values.push_back(shown(column->get_member(name)));
    EXPECT_EQ(values, expected[i]) << i;
  }
}

}  // namespace
