// Rows read in place and row copies: the checks every getter makes, the parse and range
// rules of the number getters, and the text forms, side by side for the two classes.
#include "database/row.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/result.h"
#include "database/row_copy.h"
#include "database/tests/database_test_support.h"

namespace {

using database_test::Canned_field;
using script_runner::db::IRow;
using shcore::polyglot::database::bad_field;
using shcore::polyglot::database::DbResult;
using shcore::polyglot::database::Mem_row;
using shcore::polyglot::database::Row;
using shcore::polyglot::database::Row_copy;
using shcore::polyglot::database::Type;

// Floating-point values get the shortest text that reads back as the same value of their type. The
// float 0.1 gives "0.1", but widened to double it gives "0.10000000149011612", so the text shows
// which precision a getter went through.
template <typename T>
std::string number_text(T value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// What a getter gives, as text.
using Getter = std::function<std::string(const IRow& row, std::uint32_t index)>;

// Reads signed values, and unsigned ones while they fit: 18446744073709551615 is refused. A
// Decimal field is accepted when it has no fractional digits.
const Getter get_int = [](const IRow& row, std::uint32_t i) { return number_text(row.get_int(i)); };
// A negative number in a signed field is out of range, whereas a minus sign in an unsigned field
// makes the text not a number at all.
const Getter get_uint = [](const IRow& row, std::uint32_t i) {
  return number_text(row.get_uint(i));
};
// A value too large for float, such as 1e300, is an error, but one too small, such as 1e-300,
// becomes 0.
const Getter get_float = [](const IRow& row, std::uint32_t i) {
  return number_text(row.get_float(i));
};
const Getter get_double = [](const IRow& row, std::uint32_t i) {
  return number_text(row.get_double(i));
};
// The one text getter here that accepts a NULL field, for which it gives "NULL"; it also takes
// numbers and bits.
const Getter get_as_string = [](const IRow& row, std::uint32_t i) { return row.get_as_string(i); };
const Getter get_string = [](const IRow& row, std::uint32_t i) { return row.get_string(i); };
// Builds the string from pointer and length, so zero bytes inside the data survive.
const Getter get_string_data = [](const IRow& row, std::uint32_t i) {
  const auto [data, length] = row.get_string_data(i);
  return std::string(data, length);
};
const Getter get_raw_data = [](const IRow& row, std::uint32_t i) {
  const char* data = nullptr;
  // Starts at a value the getter must overwrite: "null/0" proves that it set the length to 0 for a
  // NULL field, where an untouched length would show as "null/99".
  std::size_t length = 99;
  row.get_raw_data(i, &data, &length);
  return data == nullptr ? "null/" + std::to_string(length) : std::string(data, length);
};
// Gives the value and the declared width, so BIT(10) holding 5 reads "5/10". Data of nine bytes
// does not fit the 64-bit value, and the expected result is then 0 with the width unchanged.
const Getter get_bit = [](const IRow& row, std::uint32_t i) {
  const auto [value, bits] = row.get_bit(i);
  return std::to_string(value) + "/" + std::to_string(bits);
};
// Counts wide characters, not bytes: "héllo" takes 6 bytes in UTF-8 but must give 5.
const Getter get_wstring = [](const IRow& row, std::uint32_t i) {
  return std::to_string(row.get_wstring(i).size()) + " chars";
};
const Getter is_null = [](const IRow& row, std::uint32_t i) {
  return std::string(row.is_null(i) ? "null" : "not null");
};

// The getter's text, or "! <message>" for a failure of the given kind.
template <typename Error>
std::string outcome(const std::function<std::string()>& read) {
  // Failures become text so that a table of cases can compare values and errors in the same way.
  // An exception that is not an Error is not caught and fails the test, which makes the exception
  // type part of the check.
  try {
    return read();
  } catch (const Error& e) {
    return std::string("! ") + e.what();
  }
}

// One field, either canned (exact field record and text) or from a table of the database
// (declared type and SQL literal).
struct Source {
  // Set for a canned source, and it decides which way is taken; `declared` and `literal` are read
  // when it is empty. A missing `text` stands for SQL NULL.
  std::optional<Canned_field> field = std::nullopt;
  std::optional<std::string> text = std::nullopt;
  const char* declared = nullptr;
  const char* literal = nullptr;
};

Source canned(Canned_field field, std::optional<std::string> text) {
  return {.field = std::move(field), .text = std::move(text)};
}

Source table(const char* declared, const char* literal) {
  return {.declared = declared, .literal = literal};
}

// The view and the copy have separate expectations because they may differ in number format or in
// the wording of an error.
struct Case {
  const char* name;
  Source source;
  Getter getter;
  std::uint32_t index;
  std::string from_row;
  std::string from_copy;
};

// Found by the test framework through argument-dependent lookup; without it a failing case would
// be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t k_unsigned = QUARN_UNSIGNED_FLAG;
// Canned fields can pair a type with text that a real column would not deliver, such as an integer
// field holding "12abc".
const Canned_field k_int{.type = QUARN_TYPE_LONG, .length = 11, .charsetnr = QUARN_CHARSET_BINARY};
const Canned_field k_ubigint{.type = QUARN_TYPE_LONGLONG,
                             .flags = k_unsigned,
                             .length = 20,
                             .charsetnr = QUARN_CHARSET_BINARY};
const Canned_field k_bigint{.type = QUARN_TYPE_LONGLONG, .length = 20, .charsetnr = 63};
// The number of decimals stays 0, which lets the integer getters read this field: "-5" gives -5. A
// DECIMAL(5,2) column is refused by get_int because of its type.
const Canned_field k_decimal{.type = QUARN_TYPE_NEWDECIMAL, .length = 7, .charsetnr = 63};
const Canned_field k_float{.type = QUARN_TYPE_FLOAT, .length = 12, .charsetnr = 63};
const Canned_field k_double{.type = QUARN_TYPE_DOUBLE, .length = 22, .charsetnr = 63};
const Canned_field k_varchar{.type = QUARN_TYPE_VAR_STRING, .length = 40};

// The framework builds a new fixture for each case, so each one has its own database and creating
// table t never meets an existing one.
class db_row : public ::testing::TestWithParam<Case> {
 protected:
  // The client result holding the case's field in its one row.
  std::shared_ptr<QUARN_RES> client_result(const Source& source) {
    if (source.field) return database_test::canned({*source.field}, {source.text});
    // Both statements go to the server as one text, and run() consumes their results before the
    // SELECT is sent on the same connection.
    database_test::run(conn_.get(), std::string("CREATE TABLE t(v ") + source.declared +
                                        "); INSERT INTO t VALUES (" + source.literal + ")");
    return database_test::stored(conn_.get(), "SELECT v FROM t");
  }

  database_test::Connection conn_ = database_test::open_memory();
};

// Runs the same getter on a view of the row and on a copy of it.
TEST_P(db_row, GetterOnViewAndCopy) {
  const Case& c = GetParam();
  const auto client = client_result(c.source);
  ASSERT_NE(client, nullptr);
  const auto result = database_test::result_over(client);
  // The row is fetched before its lengths are asked for. The view keeps pointers to both, so
  // `client` has to live as long as the view is used.
  char** texts = quarn_fetch_row(client.get());
  ASSERT_NE(texts, nullptr);
  const Row row(result.get(), texts, quarn_fetch_lengths(client.get()));

  EXPECT_EQ(outcome<bad_field>([&] { return c.getter(row, c.index); }), c.from_row);
  // The copy is made inside the lambda because copying parses the values and can fail itself. An
  // empty integer read with get_uint therefore reports get_uint on the view but get_int on the
  // copy.
  EXPECT_EQ(outcome<std::invalid_argument>([&] {
              const Row_copy copy(row);
              return c.getter(copy, c.index);
            }),
            c.from_copy);
}

// The explicit length is needed because the first byte is zero; without it the string would be
// empty. As a 10-bit value the bytes 00 05 read as 0000000101.
const std::string k_two_bytes_5("\x00\x05", 2);

// Where the two expectations differ, the copy has turned the text into a number. It holds a float,
// so "1.5" comes back as "1.500000" and "0.1" widens to 0.10000000149011612, while the view still
// has the client's text. An unsigned value too large for get_int also has its own wording in each
// class.
INSTANTIATE_TEST_SUITE_P(
    db_row, db_row,
    ::testing::Values(
        // Bounds, NULL and types.
        Case{"IndexEqualToFieldCount", canned(k_int, "5"), get_int, 1,
             "! get_int(1): index out of bounds", "! get_int(1): index out of bounds"},
        Case{"NullAsString", canned(k_int, std::nullopt), get_as_string, 0, "NULL", "NULL"},
        Case{"NullString", table("VARCHAR(5)", "NULL"), get_string, 0,
             "! get_string(0): field is NULL", "! get_string(0): field is NULL"},
        Case{"NullRawData", canned(k_varchar, std::nullopt), get_raw_data, 0, "null/0", "null/0"},
        Case{"NullFlag", table("INT", "NULL"), is_null, 0, "null", "null"},
        Case{"StringIsNotInteger", canned(k_varchar, "12"), get_int, 0,
             "! get_int(0): field type is String", "! get_int(0): field type is String"},
        Case{"IntegerIsNotString", table("INT", "5"), get_string, 0,
             "! get_string(0): field type is Integer", "! get_string(0): field type is Integer"},
        Case{"StringIsNotBit", canned(k_varchar, "1"), get_bit, 0,
             "! get_bit(0): field type is String", "! get_bit(0): field type is String"},
        // Ranges.
        Case{"UnsignedMaximumAsUint", canned(k_ubigint, "18446744073709551615"), get_uint, 0,
             "18446744073709551615", "18446744073709551615"},
        Case{"UnsignedMaximumAsInt", canned(k_ubigint, "18446744073709551615"), get_int, 0,
             "! get_int(0): field value exceeds allowed range",
             "! get_int(0): field value out of the allowed range"},
        Case{"UnsignedBeyondMaximum", canned(k_ubigint, "18446744073709551616"), get_uint, 0,
             "! get_uint(0): field value exceeds allowed range",
             "! get_uint(0): field value exceeds allowed range"},
        Case{"SignedBeyondMaximum", canned(k_bigint, "9223372036854775808"), get_int, 0,
             "! get_int(0): field value out of the allowed range",
             "! get_int(0): field value out of the allowed range"},
        Case{"SignedMinimum", table("BIGINT", "-9223372036854775808"), get_int, 0,
             "-9223372036854775808", "-9223372036854775808"},
        Case{"NegativeAsUint", table("INT", "-5"), get_uint, 0,
             "! get_uint(0): field value out of the allowed range",
             "! get_uint(0): field value out of the allowed range"},
        Case{"DoubleBeyondFloat", table("DOUBLE", "1e300"), get_float, 0,
             "! get_float(0): float value out of the allowed range",
             "! get_float(0): float value out of the allowed range"},
        Case{"TextBeyondDouble", canned(k_double, "1e400"), get_double, 0,
             "! get_double(0): double value out of the allowed range",
             "! get_double(0): double value out of the allowed range"},
        Case{"TinyDoubleAsFloat", canned(k_double, "1e-300"), get_float, 0, "0", "0"},
        // Bit, Decimal and Float texts.
        Case{"BitValue", table("BIT(10)", "5"), get_bit, 0, "5/10", "5/10"},
        Case{"BitText",
             canned({.type = QUARN_TYPE_BIT, .flags = k_unsigned, .length = 10}, k_two_bytes_5),
             get_as_string, 0, "0000000101", "0000000101"},
        Case{"BitOfNineBytes",
             canned({.type = QUARN_TYPE_BIT, .length = 64}, std::string(9, '\x01')), get_bit, 0,
             "0/64", "0/64"},
        Case{"DecimalIsNotInteger", table("DECIMAL(5,2)", "12.5"), get_int, 0,
             "! get_int(0): field type is Decimal", "! get_int(0): field type is Decimal"},
        Case{"DecimalAsDouble", table("DECIMAL(5,2)", "12.5"), get_double, 0, "12.5", "12.5"},
        Case{"DecimalAsString", table("DECIMAL(5,2)", "12.5"), get_as_string, 0, "12.50", "12.50"},
        Case{"WholeDecimalAsInt", canned(k_decimal, "-5"), get_int, 0, "-5", "-5"},
        Case{"NegativeDecimalAsUint", canned(k_decimal, "-5"), get_uint, 0,
             "! get_uint(0): field value out of the allowed range",
             "! get_uint(0): field value out of the allowed range"},
        Case{"FloatAsString", table("FLOAT", "1.5"), get_as_string, 0, "1.5", "1.500000"},
        Case{"FloatValue", canned(k_float, "1.5"), get_float, 0, "1.5", "1.5"},
        Case{"FloatAsDouble", canned(k_float, "0.1"), get_double, 0, "0.1", "0.10000000149011612"},
        // A number sent as text must be whole.
        Case{"IntHoldingText", table("INT", "'abc'"), get_int, 0,
             "! get_int(0): field value is not a number",
             "! get_int(0): field value is not a number"},
        Case{"IntWithTrailingText", canned(k_int, "12abc"), get_int, 0,
             "! get_int(0): field value is not a number",
             "! get_int(0): field value is not a number"},
        // Copying reads an Integer field with get_int.
        Case{"EmptyInt", canned(k_int, ""), get_uint, 0,
             "! get_uint(0): field value is not a number",
             "! get_int(0): field value is not a number"},
        Case{"UnsignedWithSign", canned(k_ubigint, "-1"), get_uint, 0,
             "! get_uint(0): field value is not a number",
             "! get_uint(0): field value is not a number"},
        Case{"IntWithBlank", canned(k_int, " 7"), get_int, 0,
             "! get_int(0): field value is not a number",
             "! get_int(0): field value is not a number"},
        Case{"DecimalWithTrailingText", canned(k_decimal, "12abc"), get_int, 0,
             "! get_int(0): field value is not a number",
             "! get_int(0): field value is not a number"},
        Case{"DecimalText", canned(k_decimal, "abc"), get_double, 0,
             "! get_double(0): field value is not a number",
             "! get_double(0): field value is not a number"},
        Case{"EmptyDecimal", canned(k_decimal, ""), get_float, 0,
             "! get_float(0): field value is not a number",
             "! get_float(0): field value is not a number"},
        Case{"FloatHoldingText", table("FLOAT", "'1.5x'"), get_float, 0,
             "! get_float(0): field value is not a number",
             "! get_float(0): field value is not a number"},
        // Texts and bytes.
        Case{"StringData", table("VARCHAR(8)", "'héllo'"), get_string_data, 0, "héllo", "héllo"},
        Case{"WideString", table("VARCHAR(8)", "'héllo'"), get_wstring, 0, "5 chars", "5 chars"},
        Case{"BlobKeepsItsBytes", table("BLOB", "x'610062'"), get_string, 0, std::string("a\0b", 3),
             std::string("a\0b", 3)},
        Case{"RawDataOfInteger", table("INT", "42"), get_raw_data, 0, "42", "42"},
        Case{"RawDataOfFloat", canned(k_float, "1.5"), get_raw_data, 0, "1.5", "1.500000"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// One row with an integer and a three-byte blob that has a zero byte in the middle, so code that
// stops at a terminator would lose its end.
class db_row_views : public ::testing::Test {
 protected:
  db_row_views() {
    client_ =
        database_test::canned({Canned_field{.type = QUARN_TYPE_LONG, .length = 11, .name = "a"},
                               Canned_field{.type = QUARN_TYPE_BLOB,
                                            .flags = QUARN_BLOB_FLAG | QUARN_BINARY_FLAG,
                                            .length = 65535,
                                            .charsetnr = QUARN_CHARSET_BINARY,
                                            .name = "b"}},
                              {"1", std::string("a\0b", 3)});
    result_ = database_test::result_over(client_);
    // The single row is fetched here once, and the tests build their own views over these
    // pointers.
    texts_ = quarn_fetch_row(client_.get());
    lengths_ = quarn_fetch_lengths(client_.get());
  }

  // Declared before the result object, so it is destroyed after it.
  std::shared_ptr<QUARN_RES> client_;
  std::unique_ptr<DbResult> result_;
  // Both pointers are borrowed from the client result and are not freed here.
  char** texts_ = nullptr;
  unsigned long* lengths_ = nullptr;
};

// Index 2 is the first one past the two fields, so it catches a check that is off by one.
TEST_F(db_row_views, EveryGetterChecksTheIndex) {
  const Row row(result_.get(), texts_, lengths_);
  const Row_copy copy(row);
  ASSERT_EQ(row.num_fields(), 2u);
  ASSERT_EQ(copy.num_fields(), 2u);
  // The names are those expected in the messages. The wide string getter reports itself as
  // get_string, which is why that name appears twice.
  const std::pair<const char*, Getter> getters[] = {
      {"get_type", [](const IRow& r,
                      std::uint32_t i) { return std::to_string(static_cast<int>(r.get_type(i))); }},
      {"is_null", is_null},
      {"get_as_string", get_as_string},
      {"get_string", get_string},
      {"get_string", get_wstring},
      {"get_int", get_int},
      {"get_uint", get_uint},
      {"get_float", get_float},
      {"get_double", get_double},
      {"get_string_data", get_string_data},
      {"get_raw_data", get_raw_data},
      {"get_bit", get_bit},
  };
  for (const auto& [name, getter] : getters) {
    const std::string expected = std::string("! ") + name + "(2): index out of bounds";
    EXPECT_EQ(outcome<bad_field>([&] { return getter(row, 2); }), expected);
    EXPECT_EQ(outcome<std::invalid_argument>([&] { return getter(copy, 2); }), expected);
  }
  try {
    (void)row.get_int(7);
  } catch (const bad_field& e) {
    // The exception carries the index that was asked for, apart from the message text.
    EXPECT_EQ(e.field(), 7u);
  }
}

TEST_F(db_row_views, TypesAndBinaryData) {
  const Row row(result_.get(), texts_, lengths_);
  const Row_copy copy(row);
  // The casts give both pointers one type, which the braced list needs before the loop can run
  // over it.
  for (const IRow* r : {static_cast<const IRow*>(&row), static_cast<const IRow*>(&copy)}) {
    EXPECT_EQ(r->get_type(0), Type::Integer);
    // The binary flag and character set make this field Bytes and not String, yet get_string still
    // reads it.
    EXPECT_EQ(r->get_type(1), Type::Bytes);
    EXPECT_EQ(r->get_string(1), std::string("a\0b", 3));
  }
  // The view reads the client's row in place; the copy owns its data.
  EXPECT_EQ(row.get_string_data(1).first, texts_[1]);
  // Different addresses show that the copy does not point into the client's row.
  EXPECT_NE(copy.get_string_data(1).first, texts_[1]);
}

// Without texts the view still knows the field count from the result. Each field reads as NULL, so
// get_as_string gives "NULL" and get_int throws.
TEST_F(db_row_views, ViewWithoutDataReadsAsNull) {
  const Row row(result_.get());
  EXPECT_EQ(row.num_fields(), 2u);
  EXPECT_TRUE(row.is_null(0));
  EXPECT_EQ(row.get_as_string(1), "NULL");
  EXPECT_THROW((void)row.get_int(0), bad_field);
}

// Without a position a field goes to the end; with one it is inserted there and later fields move
// up. The row grows from Integer to Integer, String and then to Bit, Integer, String.
TEST(db_row_copy, AddField) {
  Mem_row row;
  row.add_field(Type::Integer);
  row.add_field(Type::String, 1);
  row.add_field(Type::Bit, 0);
  ASSERT_EQ(row.num_fields(), 3u);
  EXPECT_EQ(row.get_type(0), Type::Bit);
  EXPECT_EQ(row.get_type(1), Type::Integer);
  EXPECT_EQ(row.get_type(2), Type::String);
  // A newly added field has no value yet and reads as NULL.
  EXPECT_TRUE(row.is_null(2));
  EXPECT_EQ(row.get_as_string(2), "NULL");
  try {
    // The row has three fields, so position 4 is past the end. A position equal to the size is
    // allowed, as the String field added at 1 showed.
    row.add_field(Type::String, 4);
    ADD_FAILURE() << "inserted past the end";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Attempt to insert column past row size");
  }
  // The refused insertion left the row as it was.
  EXPECT_EQ(row.num_fields(), 3u);
}

// The pointer from get_raw_data on a copy is good until the next such call, so each text is turned
// into a string before the next field is read.
TEST(db_row_copy, RawDataStaysUntilTheNextCall) {
  const auto client = database_test::canned({k_int, k_varchar}, {"12", "text"});
  const auto result = database_test::result_over(client);
  char** texts = quarn_fetch_row(client.get());
  // The view is a temporary that is gone after this statement, so the copy cannot depend on it.
  const Row_copy copy(Row(result.get(), texts, quarn_fetch_lengths(client.get())));
  const char* first = nullptr;
  std::size_t first_length = 0;
  copy.get_raw_data(0, &first, &first_length);
  EXPECT_EQ(std::string(first, first_length), "12");
  const char* second = nullptr;
  std::size_t second_length = 0;
  copy.get_raw_data(1, &second, &second_length);
  EXPECT_EQ(std::string(second, second_length), "text");
}

}  // namespace
