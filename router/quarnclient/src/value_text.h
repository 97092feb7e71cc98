// Values written as text the way a server sends them to a client.
#ifndef ROUTER_QUARNCLIENT_SRC_VALUE_TEXT_H_
#define ROUTER_QUARNCLIENT_SRC_VALUE_TEXT_H_

#include <string>

#include "src/column_type.h"
#include "src/sql_value.h"

namespace quarnrouter::client {

// The shortest text that reads back as the same value: fixed notation for magnitudes from
// 1e-15 up to below 1e15 ("0.001", "1234.5"), otherwise "1e20" or "-1.5e-20". Infinities give
// "inf" and "-inf", NaN "nan".
void append_shortest(std::string& out, double value);
void append_shortest(std::string& out, float value);

// Fixed notation with exactly `decimals` digits after the point (none and no point for 0).
void append_fixed(std::string& out, double value, unsigned int decimals);

// Appends the text of a non-null value of a column of this type.
void append_value_text(std::string& out, const ColumnType& type, const CellView& value);

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_VALUE_TEXT_H_
