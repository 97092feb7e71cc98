/*
 * Defines the interfaces' destructors and the default wide-string getter, which converts what a
 * row's own get_string() returns from UTF-8.
 */
#include "script_runner_db_interface.h"

#include "utils/utils_encoding.h"

namespace script_runner::db {

IColumn::~IColumn() = default;

IRow::~IRow() = default;

IResult::~IResult() = default;

ISession::~ISession() = default;

std::wstring IRow::get_wstring(std::uint32_t index) const {
  return shcore::utf8_to_wide(get_string(index));
}

}  // namespace script_runner::db
