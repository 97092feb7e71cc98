// What a result column reports in its field record, and how its values are written as text:
// derived from the column's declared type, or from its first value when it has none. The
// table of declared types is documented with QUARN_FIELD in quarnclient/quarn.h.
#ifndef ROUTER_QUARNCLIENT_SRC_COLUMN_TYPE_H_
#define ROUTER_QUARNCLIENT_SRC_COLUMN_TYPE_H_

#include <optional>
#include <string_view>

#include "quarnclient/quarn.h"
#include "src/sql_value.h"

namespace quarnrouter::client {

// How the integer and real values of a column become text (text and blobs are always sent
// as their bytes).
enum class Rendering {
  kAsStored,  // integers in decimal, reals as the shortest double
  kInteger,   // zero-padded to the length when ZEROFILL
  kDecimal,   // exactly `decimals` digits after the point
  kFloat,     // the shortest float, or `decimals` fixed digits when below 31
  kDouble,    // the shortest double, or `decimals` fixed digits when below 31
  kBit,       // big-endian bytes, (length + 7) / 8 of them
  kYear,      // four digits
};

inline constexpr unsigned int kNotFixedDecimals = 31;

struct ColumnType {
  enum_field_types type = QUARN_TYPE_VAR_STRING;
  unsigned long length = 0;
  unsigned int decimals = 0;
  unsigned int flags = 0;
  unsigned int charsetnr = QUARN_CHARSET_UTF8MB4;
  Rendering rendering = Rendering::kAsStored;
};

// The column type for a declared type name, or nothing when the name is not in the table.
[[nodiscard]] std::optional<ColumnType> column_type_from_declaration(std::string_view declared);

// The column type of an expression whose first value is `first` (a null view for no row).
[[nodiscard]] ColumnType column_type_from_value(const CellView& first);

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_COLUMN_TYPE_H_
