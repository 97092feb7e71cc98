/*
 * Turns column types into text and back, and implements the column record that carries a result's
 * metadata. One table, indexed by the numeric value of the type, serves both directions of the
 * plain name mapping, and one classification of display lengths serves both families of integer
 * names. The catalog mapping works by ordered suffix and whole-name comparisons, so the order of
 * its tests is part of its result. A column's own database type text wins over the one derived
 * from its type, length and flags text. The free functions keep no state between calls.
 */
#include "database/column.h"

#include <array>
#include <string_view>
#include <utility>

#include "utils/utils_string.h"

namespace shcore::polyglot::database {

namespace {

// The position of a name is the numeric value of its Type: to_string indexes with the cast value
// and string_to_type casts the index back, so index 3 is "UInteger". A change to the enumeration
// needs the same change here. An array declared longer than its list would end in null pointers,
// which both functions would then read as text.
constexpr std::array<const char*, 17> k_type_names = {
    "Null", "String", "Integer", "UInteger", "Float", "Double", "Decimal", "Bytes",  "Geometry",
    "Json", "Date",   "Time",    "DateTime", "Bit",   "Enum",   "Set",     "Vector",
};

// In the order the flags text names them; the order is not that of the bit values.
constexpr std::pair<std::uint32_t, const char*> k_flag_names[] = {
    {0x1, "NOT_NULL"},
    {0x2, "PRI_KEY"},
    {0x4, "UNIQUE_KEY"},
    {0x8, "MULTIPLE_KEY"},
    {0x10, "BLOB"},
    {0x20, "UNSIGNED"},
    {0x40, "ZEROFILL"},
    {0x80, "BINARY"},
    {0x100, "ENUM"},
    {0x200, "AUTO_INCREMENT"},
    {0x400, "TIMESTAMP"},
    {0x800, "SET"},
    {0x1000, "NO_DEFAULT_VALUE"},
    {0x8000, "NUM"},
    {0x4000, "PART_KEY"},
    {0x10000, "UNIQUE"},
    {0x20000, "BINCMP"},
    {0x2000, "ON_UPDATE_NOW"},
};

// A plain substring test, not a comparison of whole words: "UNIQUE" would also be found in
// "UNIQUE_KEY". The two names looked up in this file, "TIMESTAMP" and "BLOB", are not part of any
// other name in k_flag_names.
bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Display lengths of the integer types, as given for signed and unsigned columns.
enum class Integer_kind { Tiny, Small, Medium, Int, Big, Other };

// The lower length of each pair is the unsigned one, as the signed form needs room for a minus
// sign: 255 takes 3 characters and -128 takes 4, and both lengths give Tiny. Big has the single
// length 20 for both forms. Lengths between the groups, such as 7 or 12, give Other, and each
// caller decides what that means.
Integer_kind integer_kind(std::uint32_t length) {
  switch (length) {
    case 3:
    case 4:
      return Integer_kind::Tiny;
    case 5:
    case 6:
      return Integer_kind::Small;
    case 8:
    case 9:
      return Integer_kind::Medium;
    case 10:
    case 11:
      return Integer_kind::Int;
    case 20:
      return Integer_kind::Big;
    default:
      return Integer_kind::Other;
  }
}

}  // namespace

std::string to_string(Type type) {
  // The cast to an unsigned index lets one comparison refuse every value outside the table, as a
  // negative value would become a very large index.
  const auto index = static_cast<std::size_t>(type);
  if (index >= k_type_names.size()) throw std::logic_error("Unknown type");
  return k_type_names[index];
}

// Compares whole names exactly, so "Integer" is found at index 2 while "integer" reaches the
// throw.
Type string_to_type(const std::string& type) {
  for (std::size_t i = 0; i < k_type_names.size(); ++i) {
    if (type == k_type_names[i]) return static_cast<Type>(i);
  }
  throw std::logic_error("Unknown type " + type);
}

// Signedness does not show in the sized names: Integer with length 11 and UInteger with length 10
// both give "Int".
std::string type_to_dbstring(Type type, std::uint32_t length) {
  if (type == Type::Integer || type == Type::UInteger) {
    switch (integer_kind(length)) {
      case Integer_kind::Tiny:
        return "TinyInt";
      case Integer_kind::Small:
        return "SmallInt";
      case Integer_kind::Medium:
        return "MediumInt";
      case Integer_kind::Int:
        return "Int";
      case Integer_kind::Big:
        return "BigInt";
      case Integer_kind::Other:
        // Leaves the switch for the general name below, so an Integer of length 7 becomes
        // "Integer" and a UInteger of that length "UInteger".
        break;
    }
  }
  return to_string(type);
}

Type dbstring_to_type(const std::string& data_type, const std::string& column_type) {
  // This test must stay ahead of the one for "int", because "point" and "multipoint" end in those
  // letters too and would become integers. Matching by suffix also takes in the "multi" forms,
  // such as "multipolygon".
  if (str_iendswith(data_type, "geometry", "geomcollection", "geometrycollection", "linestring",
                    "point", "polygon")) {
    return Type::Geometry;
  }
  // The suffix covers the whole family, from "tinyint" to "bigint". A name shorter than three
  // characters cannot end in it.
  if (data_type.size() >= 3 && str_iendswith(data_type, "int")) {
    // " unsigned" alone has 9 characters, so a shorter column type cannot carry it. "int" stops
    // here as Integer, while "int unsigned", with 12 characters, goes on to the suffix test and
    // gives UInteger.
    if (column_type.size() < 9) return Type::Integer;
    // Zerofill columns are unsigned too, and the catalog names that word last.
    return str_iendswith(column_type, " unsigned", " unsigned zerofill") ? Type::UInteger
                                                                         : Type::Integer;
  }
  // From here on, names without size variants are compared whole, which keeps "datetime" and
  // "timestamp" apart from "date" and "time".
  if (str_caseeq(data_type, "date")) return Type::Date;
  if (str_caseeq(data_type, "time")) return Type::Time;
  if (str_caseeq(data_type, "float")) return Type::Float;
  if (str_caseeq(data_type, "double")) return Type::Double;
  if (str_caseeq(data_type, "decimal")) return Type::Decimal;
  if (str_caseeq(data_type, "timestamp", "datetime")) return Type::DateTime;
  // A year is unsigned whatever the column type says, as the name alone decides here.
  if (str_caseeq(data_type, "year")) return Type::UInteger;
  // The suffixes stand for families: "longblob" and "varbinary" become Bytes here, "varchar" and
  // "mediumtext" become String on the next line.
  if (str_iendswith(data_type, "blob", "binary")) return Type::Bytes;
  if (str_iendswith(data_type, "char", "text")) return Type::String;
  if (str_caseeq(data_type, "vector")) return Type::Vector;
  if (str_caseeq(data_type, "enum")) return Type::Enum;
  if (str_caseeq(data_type, "json")) return Type::Json;
  if (str_caseeq(data_type, "bit")) return Type::Bit;
  if (str_caseeq(data_type, "set")) return Type::Set;
  throw std::logic_error("Unknown data_type: " + data_type + " and column_type: " + column_type);
}

// Works on its own copy of the flags and removes each bit once it is named, so what remains at the
// end has no name. For 0x40001 the loop appends "NOT_NULL " and leaves 0x40000, which gives
// "NOT_NULL  unknowns=0x40000" with two blanks in between.
std::string field_flags_to_string(std::uint32_t flags) {
  std::string text;
  for (const auto& [bit, name] : k_flag_names) {
    if ((flags & bit) != 0) {
      text.append(name).append(" ");
      flags &= ~bit;
    }
  }
  if (flags != 0) text.append(str_format(" unknowns=0x%04x", flags));
  return text;
}

// Returns string literals, so the pointer stays valid for the whole run and needs no release. The
// default also yields a text, never null, which lets callers build a string from the result
// directly.
const char* field_type_name(int client_type) {
  switch (client_type) {
    case 0:
      return "DECIMAL";
    case 1:
      return "TINY";
    case 2:
      return "SHORT";
    case 3:
      return "LONG";
    case 4:
      return "FLOAT";
    case 5:
      return "DOUBLE";
    case 6:
      return "NULL";
    case 7:
      return "TIMESTAMP";
    case 8:
      return "LONGLONG";
    case 9:
      return "INT24";
    case 10:
      return "DATE";
    case 11:
      return "TIME";
    case 12:
      return "DATETIME";
    case 13:
      return "YEAR";
    case 14:
      return "NEWDATE";
    case 16:
      return "BIT";
    case 242:
      return "VECTOR";
    case 245:
      return "JSON";
    case 246:
      return "NEWDECIMAL";
    case 247:
      return "ENUM";
    case 248:
      return "SET";
    case 249:
      return "TINY_BLOB";
    case 250:
      return "MEDIUM_BLOB";
    case 251:
      return "LONG_BLOB";
    case 252:
      return "BLOB";
    case 253:
      return "VAR_STRING";
    case 254:
      return "STRING";
    case 255:
      return "GEOMETRY";
    default:
      return "?-unknown-?";
  }
}

// Takes the texts by value and moves them in, so a caller that passes temporaries pays for no
// copy. Nothing is cross-checked: the three bool marks and the flags text are independent inputs,
// and the caller must make them agree.
Column::Column(std::string catalog, std::string schema, std::string table_name,
               std::string table_label, std::string column_name, std::string column_label,
               std::uint32_t length, int fractional, Type type, std::uint32_t collation,
               bool unsigned_, bool zerofill, bool binary, std::string flags, std::string dbtype)
    : m_catalog(std::move(catalog)),
      m_schema(std::move(schema)),
      m_table_name(std::move(table_name)),
      m_table_label(std::move(table_label)),
      m_column_name(std::move(column_name)),
      m_column_label(std::move(column_label)),
      m_collation(collation),
      m_length(length),
      m_fractional(fractional),
      m_type(type),
      m_dbtype(std::move(dbtype)),
      m_unsigned(unsigned_),
      m_zerofill(zerofill),
      m_binary(binary),
      m_flags(std::move(flags)) {}

// Decides by the mapped type alone, so Bit is not numeric, while a year column mapped to an
// integer type is.
bool Column::is_numeric() const {
  switch (m_type) {
    case Type::Integer:
    case Type::UInteger:
    case Type::Float:
    case Type::Double:
    case Type::Decimal:
      return true;
    default:
      return false;
  }
}

std::string Column::get_dbtype() const {
  // A text given at construction is final; the type, length and flags are looked at only without
  // one.
  if (!m_dbtype.empty()) return m_dbtype;
  switch (m_type) {
    case Type::Null:
      return "NULL";
    case Type::Integer:
    case Type::UInteger:
      // Length 1 is no length that integer_kind knows, so it is caught first; otherwise it would
      // end as "UNKNOWN INTEGER".
      if (m_length == 1) return "TINY";
      switch (integer_kind(m_length)) {
        case Integer_kind::Tiny:
          return "TINY";
        case Integer_kind::Small:
          return "SHORT";
        case Integer_kind::Medium:
          return "INT24";
        case Integer_kind::Int:
          return "LONG";
        case Integer_kind::Big:
          return "LONGLONG";
        case Integer_kind::Other:
          return "UNKNOWN INTEGER";
      }
      break;
    case Type::Float:
      return "FLOAT";
    case Type::Double:
      return "DOUBLE";
    case Type::Decimal:
      return "NEWDECIMAL";
    case Type::Geometry:
      return "GEOMETRY";
    case Type::Json:
      return "JSON";
    case Type::Date:
      return "DATE";
    case Type::Time:
      return "TIME";
    case Type::DateTime:
      // Type::DateTime covers two database types, and only the flags text still tells them apart.
      return contains(m_flags, "TIMESTAMP") ? "TIMESTAMP" : "DATETIME";
    case Type::Bit:
      return "BIT";
    case Type::Enum:
    case Type::Set:
      return "STRING";
    case Type::Vector:
      return "VECTOR";
    case Type::String:
    case Type::Bytes:
      // The same text "BLOB" or "VAR_STRING" is used for String and Bytes, so the result does not
      // say whether the content is binary.
      return contains(m_flags, "BLOB") ? "BLOB" : "VAR_STRING";
  }
  // Reached only by a type value outside the cases above; the text equals the one field_type_name
  // gives for an unknown number.
  return "?-unknown-?";
}

std::string to_string(const Column& column) {
  std::string text;
  // Pads the label to 11 characters so that the values line up; the longest label, "Org_table:",
  // has 10. The value is appended outside the format call, so a percent sign in a name stays plain
  // text. Backticks inside a value are not escaped.
  const auto quoted = [&text](const char* label, const std::string& value) {
    text.append(str_format("%-11s`", label)).append(value).append("`\n");
  };
  const auto plain = [&text](const char* label, const std::string& value) {
    text.append(str_format("%-11s", label)).append(value).append("\n");
  };
  quoted("Name:", column.get_column_label());
  quoted("Org_name:", column.get_column_name());
  quoted("Catalog:", column.get_catalog());
  quoted("Database:", column.get_schema());
  quoted("Table:", column.get_table_label());
  quoted("Org_table:", column.get_table_name());
  plain("Type:", to_string(column.get_type()));
  plain("DbType:", column.get_dbtype());
  plain("Length:", std::to_string(column.get_length()));
  plain("Decimals:", std::to_string(column.get_fractional()));
  plain("Flags:", column.get_flags());
  return text;
}

}  // namespace shcore::polyglot::database
