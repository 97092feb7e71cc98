#include "database/result.h"

#include <stdexcept>
#include <utility>

namespace shcore::polyglot::database {

using script_runner::db::Type;

namespace {

std::string text_of(const char* text) { return text == nullptr ? std::string() : text; }

std::shared_ptr<Column> make_column(const QUARN_FIELD& field) {
  const Type type =
      DbResult::map_data_type(static_cast<int>(field.type), field.flags, field.charsetnr);
  return std::make_shared<Column>(
      text_of(field.catalog), text_of(field.db), text_of(field.org_table), text_of(field.table),
      text_of(field.org_name), text_of(field.name), static_cast<std::uint32_t>(field.length),
      static_cast<int>(field.decimals), type, field.charsetnr,
      (field.flags & QUARN_UNSIGNED_FLAG) != 0, (field.flags & QUARN_ZEROFILL_FLAG) != 0,
      (field.flags & QUARN_BINARY_FLAG) != 0, field_flags_to_string(field.flags),
      field_type_name(static_cast<int>(field.type)));
}

}  // namespace

DbResult::DbResult(std::shared_ptr<Session> session, std::uint64_t affected_rows,
                   std::uint64_t insert_id, const char* info, bool buffered)
    : m_session(session),
      m_affected_rows(affected_rows),
      m_auto_increment_value(insert_id),
      m_buffered(buffered) {
  if (info != nullptr) m_info = info;
}

DbResult::~DbResult() = default;

void DbResult::reset(std::shared_ptr<QUARN_RES> result) {
  m_has_resultset = false;
  m_fetched_row_count = 0;
  m_result = result;
  if (result) {
    m_has_resultset = true;
    fetch_metadata();
  }
}

void DbResult::fetch_metadata() {
  m_metadata.clear();
  const auto result = m_result.lock();
  if (!result) return;
  const unsigned int count = quarn_num_fields(result.get());
  const QUARN_FIELD* fields = quarn_fetch_fields(result.get());
  if (fields == nullptr) return;
  m_metadata.reserve(count);
  for (unsigned int i = 0; i < count; ++i) m_metadata.push_back(make_column(fields[i]));
}

Type DbResult::map_data_type(int type, std::uint32_t flags, std::uint32_t charsetnr) {
  const bool is_unsigned = (flags & QUARN_UNSIGNED_FLAG) != 0;
  switch (type) {
    case QUARN_TYPE_DECIMAL:
    case QUARN_TYPE_NEWDECIMAL:
      return Type::Decimal;
    case QUARN_TYPE_TINY:
    case QUARN_TYPE_SHORT:
    case QUARN_TYPE_LONG:
    case QUARN_TYPE_LONGLONG:
    case QUARN_TYPE_INT24:
    case QUARN_TYPE_YEAR:
      return is_unsigned ? Type::UInteger : Type::Integer;
    case QUARN_TYPE_FLOAT:
      return Type::Float;
    case QUARN_TYPE_DOUBLE:
      return Type::Double;
    case QUARN_TYPE_NULL:
      return Type::Null;
    case QUARN_TYPE_TIMESTAMP:
    case QUARN_TYPE_DATETIME:
    case QUARN_TYPE_TIMESTAMP2:
    case QUARN_TYPE_DATETIME2:
      return Type::DateTime;
    case QUARN_TYPE_DATE:
    case QUARN_TYPE_NEWDATE:
      return Type::Date;
    case QUARN_TYPE_TIME:
    case QUARN_TYPE_TIME2:
      return Type::Time;
    case QUARN_TYPE_VARCHAR:
    case QUARN_TYPE_VAR_STRING:
    case QUARN_TYPE_STRING:
      if ((flags & QUARN_ENUM_FLAG) != 0) return Type::Enum;
      if ((flags & QUARN_SET_FLAG) != 0) return Type::Set;
      // Binary data must reach scripts as bytes, not as text.
      if (type != QUARN_TYPE_VARCHAR && charsetnr == QUARN_CHARSET_BINARY) return Type::Bytes;
      return Type::String;
    case QUARN_TYPE_BIT:
      return Type::Bit;
    case QUARN_TYPE_VECTOR:
      return Type::Vector;
    case QUARN_TYPE_JSON:
      return Type::Json;
    case QUARN_TYPE_ENUM:
      return Type::Enum;
    case QUARN_TYPE_SET:
      return Type::Set;
    case QUARN_TYPE_TINY_BLOB:
    case QUARN_TYPE_MEDIUM_BLOB:
    case QUARN_TYPE_LONG_BLOB:
    case QUARN_TYPE_BLOB:
      return charsetnr == QUARN_CHARSET_BINARY ? Type::Bytes : Type::String;
    case QUARN_TYPE_GEOMETRY:
      return Type::Geometry;
    default:
      throw std::logic_error("Invalid type");
  }
}

}  // namespace shcore::polyglot::database
