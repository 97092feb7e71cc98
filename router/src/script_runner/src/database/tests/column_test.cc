// Column types and metadata: type names, the mapping of client field types, flags texts and
// type names, catalog type names, and columns built from field records.
#include "database/column.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

#include "database/result.h"
#include "database/tests/database_test_support.h"

namespace {

using shcore::polyglot::database::Column;
using shcore::polyglot::database::DbResult;
using shcore::polyglot::database::Type;
namespace database = shcore::polyglot::database;

// A type, or the text of the std::logic_error expected instead.
using Type_or_error = std::variant<Type, std::string>;

// Runs a mapping and keeps either its type or its error text, so one table can hold both outcomes.
// Exceptions derived from std::logic_error, such as std::invalid_argument, are caught as well;
// others escape and fail the test.
template <typename Map>
Type_or_error type_or_error(Map map) {
  try {
    return map();
  } catch (const std::logic_error& e) {
    return std::string(e.what());
  }
}

// The type's name or "error: <text>", for readable failures.
std::string describe(const Type_or_error& value) {
  // The "error: " prefix keeps an error text from comparing equal to a type name.
  if (const Type* type = std::get_if<Type>(&value)) return database::to_string(*type);
  return "error: " + std::get<std::string>(value);
}

TEST(db_column, TypeNamesBothWays) {
  // The order is part of the test: each name stands at the index equal to its type's number, so
  // moving an enumerator breaks the loop below in both directions.
  const char* names[] = {"Null",     "String", "Integer",  "UInteger", "Float", "Double",
                         "Decimal",  "Bytes",  "Geometry", "Json",     "Date",  "Time",
                         "DateTime", "Bit",    "Enum",     "Set",      "Vector"};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(database::to_string(static_cast<Type>(i)), names[i]);
    EXPECT_EQ(database::string_to_type(names[i]), static_cast<Type>(i));
  }
  // type_or_error does not fit here: a name returned by to_string would be stored as a string and
  // look like an error text. ADD_FAILURE catches the case in which nothing is thrown.
  try {
    (void)database::to_string(static_cast<Type>(17));
    ADD_FAILURE() << "type 17 has a name";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Unknown type");
  }
  // Names match by exact case, so "integer" is refused although "Integer" is a type, and the error
  // repeats the name as it was given.
  EXPECT_EQ(describe(type_or_error([] { return database::string_to_type("integer"); })),
            "error: Unknown type integer");
  EXPECT_EQ(describe(type_or_error([] { return database::string_to_type(""); })),
            "error: Unknown type ");
}

// Checks map_data_type, which derives a value type from three inputs: the client's type number,
// the column flags and the character set number. Type numbers are written out, so the test fixes
// the numbers themselves and not just the client's constants.
TEST(db_column, ClientTypesMapToValueTypes) {
  constexpr std::uint32_t u = QUARN_UNSIGNED_FLAG;
  constexpr std::uint32_t e = QUARN_ENUM_FLAG;
  constexpr std::uint32_t s = QUARN_SET_FLAG;
  constexpr std::uint32_t text = QUARN_CHARSET_UTF8MB4;
  constexpr std::uint32_t bin = QUARN_CHARSET_BINARY;
  struct Case {
    int type;
    std::uint32_t flags;
    std::uint32_t charsetnr;
    Type_or_error expected;
  };
  // The unsigned flag matters for the integer types alone: type 3 turns from Integer to UInteger,
  // while 246, 5 and 16 keep their type. The enum and set flags refine 15, 253 and 254, and enum
  // wins when both are set. Type 15 stays String even with the binary character set, unlike 253.
  // Numbers without a mapping, a negative one included, throw.
  const Case cases[] = {
      {0, 0, bin, Type::Decimal},
      {246, u, bin, Type::Decimal},
      {1, 0, bin, Type::Integer},
      {1, u, bin, Type::UInteger},
      {2, 0, bin, Type::Integer},
      {2, u, bin, Type::UInteger},
      {3, 0, bin, Type::Integer},
      {3, u, bin, Type::UInteger},
      {8, 0, bin, Type::Integer},
      {8, u, bin, Type::UInteger},
      {9, 0, bin, Type::Integer},
      {9, u, bin, Type::UInteger},
      {13, 0, bin, Type::Integer},
      {13, u, bin, Type::UInteger},
      {4, 0, bin, Type::Float},
      {5, u, bin, Type::Double},
      {6, 0, bin, Type::Null},
      {7, 0, bin, Type::DateTime},
      {12, 0, bin, Type::DateTime},
      {17, 0, bin, Type::DateTime},
      {18, 0, bin, Type::DateTime},
      {10, 0, bin, Type::Date},
      {14, 0, bin, Type::Date},
      {11, 0, bin, Type::Time},
      {19, 0, bin, Type::Time},
      {15, 0, text, Type::String},
      {15, e, text, Type::Enum},
      {15, s, text, Type::Set},
      {253, 0, text, Type::String},
      {253, e, text, Type::Enum},
      {253, e | s, text, Type::Enum},
      {254, s, text, Type::Set},
      {254, 0, text, Type::String},
      {16, u, bin, Type::Bit},
      {242, 0, bin, Type::Vector},
      {245, 0, text, Type::Json},
      {247, 0, text, Type::Enum},
      {248, 0, text, Type::Set},
      {249, 0, text, Type::String},
      {250, 0, text, Type::String},
      {251, 0, text, Type::String},
      {252, 0, text, Type::String},
      {255, 0, bin, Type::Geometry},
      // Binary data: the string and blob types with the binary character set, after the
      // enum and set tests; the binary flag alone does not make text binary.
      {249, 0, bin, Type::Bytes},
      {250, 0, bin, Type::Bytes},
      {251, 0, bin, Type::Bytes},
      {252, QUARN_BINARY_FLAG, bin, Type::Bytes},
      {253, QUARN_BINARY_FLAG, bin, Type::Bytes},
      {254, 0, bin, Type::Bytes},
      {253, e, bin, Type::Enum},
      {254, s, bin, Type::Set},
      {252, QUARN_BINARY_FLAG, text, Type::String},
      {15, 0, bin, Type::String},
      {20, 0, bin, std::string("Invalid type")},
      {241, 0, bin, std::string("Invalid type")},
      {244, 0, bin, std::string("Invalid type")},
      {-1, 0, bin, std::string("Invalid type")},
  };
  for (const Case& c : cases) {
    // Both sides are compared as text, so a failure shows readable type names or errors; the three
    // inputs follow because many rows share a type number.
    EXPECT_EQ(describe(type_or_error(
                  [&] { return DbResult::map_data_type(c.type, c.flags, c.charsetnr); })),
              describe(c.expected))
        << "type " << c.type << " flags " << c.flags << " charset " << c.charsetnr;
  }
}

// Each known flag adds its name and one space, so the texts end in a space. Code that searches the
// text for a flag, or compares it whole, depends on these exact names.
TEST(db_column, FlagsText) {
  struct Case {
    std::uint32_t flags;
    const char* text;
  };
  // Bits without a name are gathered into one hexadecimal number at the end: 0x80000000 and
  // 0x40000 give 0x80040000. That part brings its own leading space, hence two spaces after
  // NOT_NULL and one when no known flag comes before it. Names follow the bits one by one:
  // ZEROFILL does not bring UNSIGNED with it.
  const Case cases[] = {
      {0, ""},
      {0x1, "NOT_NULL "},
      {0x2 | 0x4 | 0x8 | 0x10, "PRI_KEY UNIQUE_KEY MULTIPLE_KEY BLOB "},
      {0x20 | 0x40 | 0x80, "UNSIGNED ZEROFILL BINARY "},
      {0x100 | 0x200 | 0x400 | 0x800, "ENUM AUTO_INCREMENT TIMESTAMP SET "},
      // NUM comes before PART_KEY, and ON_UPDATE_NOW last.
      {0x1000 | 0x2000 | 0x4000 | 0x8000, "NO_DEFAULT_VALUE NUM PART_KEY ON_UPDATE_NOW "},
      {0x10000 | 0x20000, "UNIQUE BINCMP "},
      {0x1 | 0x40000, "NOT_NULL  unknowns=0x40000"},
      {0x40, "ZEROFILL "},
      {0x80000000u | 0x40000, " unknowns=0x80040000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(database::field_flags_to_string(c.flags), c.text) << c.flags;
}

// field_type_name names the client's type and not the value type: 0 and 246 both map to Decimal,
// yet keep separate names. An unknown number gives a placeholder instead of an exception.
TEST(db_column, ClientTypeNames) {
  struct Case {
    int type;
    const char* name;
  };
  // 15, 17, 18 and 19 get the placeholder although map_data_type accepts them, so a missing name
  // does not mean that a type is unsupported.
  const Case cases[] = {
      {0, "DECIMAL"},       {1, "TINY"},         {2, "SHORT"},         {3, "LONG"},
      {4, "FLOAT"},         {5, "DOUBLE"},       {6, "NULL"},          {7, "TIMESTAMP"},
      {8, "LONGLONG"},      {9, "INT24"},        {10, "DATE"},         {11, "TIME"},
      {12, "DATETIME"},     {13, "YEAR"},        {14, "NEWDATE"},      {16, "BIT"},
      {242, "VECTOR"},      {245, "JSON"},       {246, "NEWDECIMAL"},  {247, "ENUM"},
      {248, "SET"},         {249, "TINY_BLOB"},  {250, "MEDIUM_BLOB"}, {251, "LONG_BLOB"},
      {252, "BLOB"},        {253, "VAR_STRING"}, {254, "STRING"},      {255, "GEOMETRY"},
      {15, "?-unknown-?"},  {17, "?-unknown-?"}, {18, "?-unknown-?"},  {19, "?-unknown-?"},
      {244, "?-unknown-?"}, {-3, "?-unknown-?"},
  };
  for (const Case& c : cases) EXPECT_STREQ(database::field_type_name(c.type), c.name) << c.type;
}

// Checks dbstring_to_type, which reads the two type texts of the catalog: data_type picks the
// type, and column_type adds whether an integer is unsigned.
TEST(db_column, CatalogTypeNames) {
  struct Case {
    const char* data_type;
    const char* column_type;
    Type_or_error expected;
  };
  // The data type matches in either case, as "INT" and "int" show, but as a whole: "in" is refused
  // although "int" begins with it. "unsigned" counts also when more text follows, as in "bigint
  // unsigned zerofill", while zerofill alone leaves the type Integer. "year" is UInteger without
  // the word, although client type 13 gives Integer unless its unsigned flag is set.
  const Case cases[] = {
      {"geometry", "geometry", Type::Geometry},
      {"MULTIPOLYGON", "multipolygon", Type::Geometry},
      {"multipoint", "multipoint", Type::Geometry},
      {"geomcollection", "geomcollection", Type::Geometry},
      {"multilinestring", "multilinestring", Type::Geometry},
      {"INT", "INT", Type::Integer},
      {"int", "int unsigned", Type::UInteger},
      {"bigint", "bigint unsigned", Type::UInteger},
      {"bigint", "bigint unsigned zerofill", Type::UInteger},
      {"bigint", "bigint(20) zerofill", Type::Integer},
      {"mediumint", "mediumint", Type::Integer},
      // Shorter than 9 characters: never unsigned.
      {"tinyint", "tinyint", Type::Integer},
      {"int", "int(10)", Type::Integer},
      {"date", "date", Type::Date},
      {"TIME", "time", Type::Time},
      {"float", "float", Type::Float},
      {"double", "double", Type::Double},
      {"decimal", "decimal(10,2)", Type::Decimal},
      {"timestamp", "timestamp", Type::DateTime},
      {"datetime", "datetime(6)", Type::DateTime},
      {"year", "year", Type::UInteger},
      {"mediumblob", "mediumblob", Type::Bytes},
      {"varbinary", "varbinary(16)", Type::Bytes},
      {"varchar", "varchar(20)", Type::String},
      {"longtext", "longtext", Type::String},
      {"vector", "vector(3)", Type::Vector},
      {"enum", "enum('a','b')", Type::Enum},
      {"json", "json", Type::Json},
      {"bit", "bit(8)", Type::Bit},
      {"set", "set('x')", Type::Set},
      {"in", "in", std::string("Unknown data_type: in and column_type: in")},
      {"serial", "serial", std::string("Unknown data_type: serial and column_type: serial")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(type_or_error(
                  [&] { return database::dbstring_to_type(c.data_type, c.column_type); })),
              describe(c.expected))
        << c.data_type << " / " << c.column_type;
  }
}

// type_to_dbstring guesses the size of an integer from its display length, with the same names for
// signed and unsigned.
TEST(db_column, ScriptTypeNames) {
  struct Case {
    Type type;
    std::uint32_t length;
    const char* name;
  };
  // The usual lengths come in pairs, such as 5 and 6 for SmallInt or 10 and 11 for Int. A length
  // outside them, such as 7 or 21, falls back to the plain type name. Other types ignore the
  // length: a String of 11 does not become Int.
  const Case cases[] = {
      {Type::Integer, 3, "TinyInt"},    {Type::UInteger, 4, "TinyInt"},
      {Type::Integer, 5, "SmallInt"},   {Type::Integer, 6, "SmallInt"},
      {Type::Integer, 8, "MediumInt"},  {Type::UInteger, 9, "MediumInt"},
      {Type::Integer, 10, "Int"},       {Type::Integer, 11, "Int"},
      {Type::UInteger, 20, "BigInt"},   {Type::Integer, 7, "Integer"},
      {Type::UInteger, 21, "UInteger"}, {Type::Double, 22, "Double"},
      {Type::String, 11, "String"},
  };
  for (const Case& c : cases) EXPECT_EQ(database::type_to_dbstring(c.type, c.length), c.name);
}

// Builds a column whose type, length, flags and database type matter to the test; the rest is
// fixed. Leaving out `dbtype` makes get_dbtype derive a name from the other three.
Column column(Type type, std::uint32_t length = 0, const std::string& flags = {},
              const std::string& dbtype = {}) {
  return Column("def", "main", "t", "t_alias", "c", "c_label", length, 0, type, 255, false, false,
                false, flags, dbtype);
}

// Covers columns that come without the client's type name, for which get_dbtype has to work one
// out.
TEST(db_column, DatabaseTypeFallbacks) {
  struct Case {
    Type type;
    std::uint32_t length;
    const char* flags;
    const char* dbtype;
  };
  // Integers go by length: 5 and 6 give SHORT, while 2 and 21 match no size and give "UNKNOWN
  // INTEGER". The flags text decides where the type is not enough: TIMESTAMP in it separates
  // TIMESTAMP from DATETIME, and BLOB separates BLOB from VAR_STRING for both String and Bytes.
  // Enum and Set both give STRING.
  const Case cases[] = {
      {Type::Null, 0, "", "NULL"},
      {Type::Integer, 1, "", "TINY"},
      {Type::Integer, 3, "", "TINY"},
      {Type::UInteger, 4, "", "TINY"},
      {Type::Integer, 5, "", "SHORT"},
      {Type::UInteger, 6, "", "SHORT"},
      {Type::Integer, 8, "", "INT24"},
      {Type::Integer, 9, "", "INT24"},
      {Type::Integer, 10, "", "LONG"},
      {Type::UInteger, 11, "", "LONG"},
      {Type::Integer, 20, "", "LONGLONG"},
      {Type::Integer, 2, "", "UNKNOWN INTEGER"},
      {Type::UInteger, 21, "", "UNKNOWN INTEGER"},
      {Type::Float, 12, "", "FLOAT"},
      {Type::Double, 22, "", "DOUBLE"},
      {Type::Decimal, 7, "", "NEWDECIMAL"},
      {Type::Geometry, 0, "", "GEOMETRY"},
      {Type::Json, 0, "", "JSON"},
      {Type::Date, 10, "", "DATE"},
      {Type::Time, 10, "", "TIME"},
      {Type::DateTime, 19, "NOT_NULL TIMESTAMP ", "TIMESTAMP"},
      {Type::DateTime, 19, "NOT_NULL ", "DATETIME"},
      {Type::Bit, 8, "", "BIT"},
      {Type::Enum, 4, "ENUM ", "STRING"},
      {Type::Set, 4, "SET ", "STRING"},
      {Type::Vector, 12, "", "VECTOR"},
      {Type::String, 20, "", "VAR_STRING"},
      {Type::String, 20, "BLOB ", "BLOB"},
      {Type::Bytes, 20, "BLOB BINARY ", "BLOB"},
      {Type::Bytes, 20, "BINARY ", "VAR_STRING"},
      {static_cast<Type>(17), 0, "", "?-unknown-?"},
  };
  for (const Case& c : cases) {
    // The type is printed as a number because to_string throws for 17, a row that get_dbtype
    // answers with the placeholder.
    EXPECT_EQ(column(c.type, c.length, c.flags).get_dbtype(), c.dbtype)
        << static_cast<int>(c.type) << " " << c.length << " " << c.flags;
  }
  // A given name wins over the derived one, which would be LONG for an Integer of length 11.
  EXPECT_EQ(column(Type::Integer, 11, "", "LONG_AS_GIVEN").get_dbtype(), "LONG_AS_GIVEN");
}

TEST(db_column, NumericTypes) {
  // Goes through the whole enum, so Null, Bit and the text and date types are checked to be
  // non-numeric too.
  for (int i = 0; i < 17; ++i) {
    const Type type = static_cast<Type>(i);
    const bool numeric = type == Type::Integer || type == Type::UInteger || type == Type::Float ||
                         type == Type::Double || type == Type::Decimal;
    EXPECT_EQ(column(type).is_numeric(), numeric) << i;
  }
}

TEST(db_column, Description) {
  // The table, the column and their labels all differ, so swapped fields would show up in the text
  // below.
  const Column c("def", "main", "people", "p", "name", "who", 80, 0, Type::String, 255, false,
                 false, false, "NOT_NULL ", "VAR_STRING");
  // Name and Table show the labels used in the query, and the Org_ lines show the names in the
  // database. The flags keep their trailing space before the line break.
  EXPECT_EQ(database::to_string(c),
            "Name:      `who`\n"
            "Org_name:  `name`\n"
            "Catalog:   `def`\n"
            "Database:  `main`\n"
            "Table:     `p`\n"
            "Org_table: `people`\n"
            "Type:      String\n"
            "DbType:    VAR_STRING\n"
            "Length:    80\n"
            "Decimals:  0\n"
            "Flags:     NOT_NULL \n");
}

// Builds columns from hand-made field records, which allows combinations that a real table would
// hardly give, such as an unnamed flag bit. It checks that DbResult hands each part of a record to
// the right part of its column.
TEST(db_column, ColumnsFromCannedFieldRecords) {
  using database_test::Canned_field;
  const auto client = database_test::canned(
      {
          Canned_field{.type = QUARN_TYPE_BLOB,
                       .flags = QUARN_BLOB_FLAG | QUARN_BINARY_FLAG,
                       .length = 65535,
                       .charsetnr = QUARN_CHARSET_BINARY,
                       .name = "data"},
          Canned_field{.type = QUARN_TYPE_VAR_STRING, .length = 40, .name = "text"},
          Canned_field{.type = QUARN_TYPE_VAR_STRING,
                       .flags = QUARN_ENUM_FLAG,
                       .length = 4,
                       .name = "choice"},
          Canned_field{.type = QUARN_TYPE_VARCHAR,
                       .flags = QUARN_NOT_NULL_FLAG | 0x40000,
                       .length = 7,
                       .name = "odd",
                       .decimals = 3},
          Canned_field{.type = QUARN_TYPE_LONGLONG,
                       .flags = QUARN_UNSIGNED_FLAG | QUARN_ZEROFILL_FLAG | QUARN_NUM_FLAG,
                       .length = 20,
                       .charsetnr = QUARN_CHARSET_BINARY,
                       .name = "n"},
      },
      {});
  const auto result = database_test::result_over(client);
  EXPECT_TRUE(result->has_resultset());
  const auto& columns = result->get_metadata();
  // Stops the test on a wrong count, since the checks below index the vector directly.
  ASSERT_EQ(columns.size(), 5u);

  // A blob with the binary character set holds bytes, while its database type still comes from the
  // client's type number.
  EXPECT_EQ(columns[0]->get_type(), Type::Bytes);
  EXPECT_EQ(columns[0]->get_dbtype(), "BLOB");
  EXPECT_TRUE(columns[0]->is_binary());
  EXPECT_EQ(columns[0]->get_flags(), "BLOB BINARY ");
  EXPECT_EQ(columns[1]->get_type(), Type::String);
  // This record names no character set, so the value is the default of Canned_field.
  EXPECT_EQ(columns[1]->get_collation(), QUARN_CHARSET_UTF8MB4);
  // The enum flag changes the value type but not the database type: VAR_STRING is the client's own
  // name, where a column without one would fall back to STRING.
  EXPECT_EQ(columns[2]->get_type(), Type::Enum);
  EXPECT_EQ(columns[2]->get_dbtype(), "VAR_STRING");
  // VARCHAR maps to String but has no client type name, so get_dbtype returns the placeholder. It
  // counts as a given name and is not replaced by a derived one.
  EXPECT_EQ(columns[3]->get_type(), Type::String);
  EXPECT_EQ(columns[3]->get_dbtype(), "?-unknown-?");
  EXPECT_EQ(columns[3]->get_flags(), "NOT_NULL  unknowns=0x40000");
  EXPECT_EQ(columns[3]->get_fractional(), 3);
  EXPECT_EQ(columns[3]->get_length(), 7u);
  EXPECT_EQ(columns[4]->get_type(), Type::UInteger);
  EXPECT_TRUE(columns[4]->is_unsigned());
  EXPECT_TRUE(columns[4]->is_zerofill());
  // The binary character set alone does not make a number column binary.
  EXPECT_FALSE(columns[4]->is_binary());
  EXPECT_TRUE(columns[4]->is_numeric());
  EXPECT_EQ(columns[4]->get_dbtype(), "LONGLONG");
}

// Takes the columns from a real query, to check that names, labels and types arrive from the
// client as the hand-made records assume.
TEST(db_column, ColumnsFromTableFields) {
  const auto conn = database_test::open_memory();
  database_test::run(conn.get(),
                     "CREATE TABLE people(id INTEGER PRIMARY KEY, photo BLOB, name VARCHAR(10),"
                     " size \"ENUM('s','m')\");"
                     " INSERT INTO people VALUES (1, x'00', 'ann', 's')");
  // The select list mixes plain columns, a renamed one and an expression, which belongs to no
  // table.
  const auto client =
      database_test::stored(conn.get(), "SELECT id, photo, name AS who, size, 1 + 1 FROM people");
  const auto result = database_test::result_over(client);
  const auto& columns = result->get_metadata();
  ASSERT_EQ(columns.size(), 5u);

  EXPECT_EQ(columns[0]->get_type(), Type::Integer);
  EXPECT_NE(columns[0]->get_flags().find("PRI_KEY"), std::string::npos);
  EXPECT_EQ(columns[1]->get_type(), Type::Bytes);
  EXPECT_EQ(columns[2]->get_type(), Type::String);
  // The alias replaces the label and leaves the column name alone. The table has no alias, so its
  // label equals its name.
  EXPECT_EQ(columns[2]->get_column_label(), "who");
  EXPECT_EQ(columns[2]->get_column_name(), "name");
  EXPECT_EQ(columns[2]->get_table_name(), "people");
  EXPECT_EQ(columns[2]->get_table_label(), "people");
  EXPECT_EQ(columns[2]->get_schema(), "main");
  EXPECT_EQ(columns[2]->get_catalog(), "def");
  // The length is in bytes: VARCHAR(10) holds 10 characters of up to 4 bytes each in utf8mb4,
  // which makes 40.
  EXPECT_EQ(columns[2]->get_length(), 40u);
  // The stored value is the plain text 's', so Enum can come only from the declared type of the
  // column.
  EXPECT_EQ(columns[3]->get_type(), Type::Enum);
  EXPECT_EQ(columns[4]->get_type(), Type::Integer);
  EXPECT_EQ(columns[4]->get_table_name(), "");
}

// A null client result stands for a statement that returns no rows at all, such as an INSERT.
// Asking for its columns must give an empty list and not throw.
TEST(db_column, ResultWithoutResultSetHasNoColumns) {
  const auto result = database_test::result_over(nullptr);
  EXPECT_FALSE(result->has_resultset());
  EXPECT_TRUE(result->get_metadata().empty());
}

}  // namespace
