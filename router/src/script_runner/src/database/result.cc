/*
 * Delivers the rows, column metadata and warnings of a statement, reading from the client result
 * or from copies made ahead of time. The session and the client result are held weakly, so each
 * use locks them first and copes with their absence. reset binds the object to a client result,
 * and fetch_one is the way rows leave it. The pre-fetch methods fill a queue of copies, and three
 * flags tell fetch_one whether that queue is in use, whether it is kept for repeated reading, and
 * whether the client result may still have rows behind it.
 */
#include "database/result.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "database/session.h"
#include "quarnclient/quarn_session.h"
#include "utils/utils_string.h"

namespace shcore::polyglot::database {

using script_runner::db::Type;

namespace {

// Building a std::string from a null pointer is undefined, so absent texts become empty ones here.
std::string text_of(const char* text) { return text == nullptr ? std::string() : text; }

// The type name passed last is never empty, so get_dbtype of these columns returns the client's
// name and derives nothing. A field type that map_data_type does not know makes this throw, and
// with it fetch_metadata and reset.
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

// Folds ASCII letters only and orders by the first differing character, then by length: "ab" comes
// before "ABC", while "ID" and "id" are equivalent. The comparison as unsigned char puts bytes
// above 0x7f after ASCII on every platform, whether char is signed or not.
bool Field_names::Case_insensitive_less::operator()(std::string_view a, std::string_view b) const {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char x = ascii_tolower(a[i]);
    const char y = ascii_tolower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// The size is read before the insertion, so the first name gets index 0 and the next one 1. A name
// already present keeps its index, the map does not grow, and the result is false.
bool Field_names::add(const std::string& name) {
  return m_fields.emplace(name, static_cast<std::uint32_t>(m_fields.size())).second;
}

bool Field_names::has_field(const std::string& name) const {
  return m_fields.find(name) != m_fields.end();
}

std::uint32_t Field_names::field_index(const std::string& name) const {
  const auto it = m_fields.find(name);
  if (it == m_fields.end()) throw std::invalid_argument("unknown field " + name);
  return it->second;
}

DbResult::DbResult(std::shared_ptr<Session> session, std::uint64_t affected_rows,
                   std::uint64_t insert_id, const char* info, bool buffered)
    : m_session(session),
      m_affected_rows(affected_rows),
      m_auto_increment_value(insert_id),
      m_buffered(buffered) {
  if (info != nullptr) m_info = info;
  // The session receives this object before m_row exists, so nothing called back from there may
  // rely on a current row.
  if (session) session->prepare_fetch(this);
  m_row = std::make_unique<Row>(this);
}

DbResult::~DbResult() = default;

std::shared_ptr<Field_names> DbResult::field_names() {
  if (!m_field_names) {
    // Built in a local object and stored only when complete, so a duplicate label leaves no
    // partial index behind and a later call fails in the same way. The positions follow the order
    // of m_metadata.
    auto names = std::make_shared<Field_names>();
    for (const auto& column : m_metadata) {
      if (!names->add(column->get_column_label())) {
        throw std::invalid_argument("duplicate field " + column->get_column_label());
      }
    }
    m_field_names = std::move(names);
  }
  return m_field_names;
}

// Prepares the object for a new client result, or for none when the pointer is null. Only a weak
// reference is kept, so somebody else must own the result for as long as rows are read from it.
// Names handed out earlier by field_names stay valid for their holders, as just this object's
// share is released.
void DbResult::reset(std::shared_ptr<QUARN_RES> result) {
  m_field_names.reset();
  m_has_resultset = false;
  m_pre_fetched = false;
  m_single_row_pre_fetch = false;
  m_end_reached = false;
  m_fetched_row_count = 0;
  m_row_copies.clear();
  m_result = result;
  if (result) m_has_resultset = true;
  // Also when there is no result set, so that no columns of an earlier one are left.
  fetch_metadata();
  if (const auto session = m_session.lock()) m_gtids = session->get_last_gtids();
  fetch_statement_id();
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

void DbResult::fetch_statement_id() {
  // The first value obtained is kept, across reset as well; the later calls matter only while none
  // is held.
  if (m_statement_id) return;
  if (const auto session = m_session.lock()) m_statement_id = session->get_last_statement_id();
}

// Reads the next row straight from the client, past any copies. The returned row is the single
// m_row, which the next call overwrites or destroys, so whoever needs it longer has to copy it.
const script_runner::db::IRow* DbResult::fetch_from_client() {
  if (!m_has_resultset) {
    fetch_statement_id();
    m_row.reset();
    return nullptr;
  }
  const auto result = m_result.lock();
  if (!result) {
    m_row.reset();
    return nullptr;
  }
  if (QUARN_ROW texts = quarn_fetch_row(result.get())) {
    if (!m_row) m_row = std::make_unique<Row>(this);
    // The lengths belong to the row fetched last, so they are asked for after the fetch and before
    // another one.
    m_row->reset(texts, quarn_fetch_lengths(result.get()));
    return m_row.get();
  }
  m_row.reset();
  // Set before the error check, so a failed read counts as the end too. A null row alone does not
  // tell the two apart; the error code of the session does.
  m_end_reached = true;
  if (const auto session = m_session.lock()) {
    int code = 0;
    const char* sql_state = nullptr;
    const std::string message = session->get_last_error(&code, &sql_state);
    if (code != 0) {
      throw quarnrouter::QuarnSession::Error(message, static_cast<unsigned int>(code), sql_state);
    }
  }
  fetch_statement_id();
  return nullptr;
}

// Serves copies first and the client result after them. After pre_fetch_row has copied row 1, the
// first call returns that copy and the count becomes 1. The second call drops the copy, finds the
// queue empty, leaves pre-fetch mode and reads row 2 from the client.
const script_runner::db::IRow* DbResult::fetch_one() {
  if (m_pre_fetched) {
    if (m_keep_rows) {
      // Kept copies are addressed by the count and never removed here, so setting the count to 0
      // is enough to deliver them again.
      if (m_fetched_row_count < m_row_copies.size()) return &m_row_copies[m_fetched_row_count++];
      return nullptr;
    }
    // Without keeping rows, the first copy is the one delivered last.
    if (m_fetched_row_count > 0 && !m_row_copies.empty()) m_row_copies.pop_front();
    if (!m_row_copies.empty()) {
      ++m_fetched_row_count;
      // The copy stays in the queue until the next call, because the caller holds a pointer to it.
      return &m_row_copies.front();
    }
    // Without this flag every row had been copied, so an empty queue is the end.
    if (!m_single_row_pre_fetch) return nullptr;
    // The copies came before the rest of the client result, which is read now.
    m_pre_fetched = false;
  }
  if (m_single_row_pre_fetch) {
    m_row_copies.clear();
    m_single_row_pre_fetch = false;
  }
  const script_runner::db::IRow* row = fetch_from_client();
  if (row != nullptr) ++m_fetched_row_count;
  return row;
}

// Copies the remaining rows into memory until the end or a stop. Returns false only when there is
// no result set; a client result that is already gone counts as nothing left to do. The keep
// request takes effect only once the end was reached, since a partly filled queue cannot stand for
// the whole result.
bool DbResult::pre_fetch_rows(bool keep) {
  if (m_result.expired()) return true;
  if (!m_has_resultset) return false;
  // Ends the effect of an earlier stop, so only a request that arrives after this point interrupts
  // the loop.
  m_stop_pre_fetch.store(false);
  if (m_pre_fetched && m_keep_rows) {
    // Every row is in memory already; the client result has nothing more to give.
    m_keep_rows = keep;
    // Delivery starts again at the first copy, even if some were already handed out.
    m_fetched_row_count = 0;
    return true;
  }
  if (m_pre_fetched) {
    // Copies not delivered yet stay in front of the rows read now.
    if (m_fetched_row_count > 0 && !m_row_copies.empty()) m_row_copies.pop_front();
  } else {
    // Copies left from an earlier pass are not part of what is read now.
    m_row_copies.clear();
  }
  // Until every row is read, the copies are delivered once and then the rest of the client
  // result: the state a stop, or a failure while reading, leaves behind.
  m_keep_rows = false;
  // Set before the first read, because fetch_from_client may throw out of the loop and the copies
  // made so far must still be delivered.
  m_single_row_pre_fetch = true;
  m_pre_fetched = true;
  m_fetched_row_count = 0;
  // Looked at before each row, so that no row read is lost when a stop arrives.
  while (!m_stop_pre_fetch.load()) {
    const script_runner::db::IRow* row = fetch_from_client();
    if (row == nullptr) break;
    // A copy is needed because the next read reuses the same row object.
    m_row_copies.emplace_back(*row);
  }
  if (m_end_reached) {
    m_keep_rows = keep;
    m_single_row_pre_fetch = false;
  }
  return true;
}

// Copies one row ahead and leaves the rest with the client. It also returns true when there was no
// row to copy; the queue then stays as it was, and fetch_one finds the end by itself.
bool DbResult::pre_fetch_row() {
  if (m_result.expired()) return true;
  m_keep_rows = false;
  if (!m_has_resultset) return false;
  if (const script_runner::db::IRow* row = fetch_from_client()) m_row_copies.emplace_back(*row);
  m_fetched_row_count = 0;
  m_pre_fetched = true;
  m_single_row_pre_fetch = true;
  return true;
}

// Only raises a flag that the loop in pre_fetch_rows looks at between rows, so a read in progress
// is finished and its row kept.
void DbResult::stop_pre_fetch() { m_stop_pre_fetch.store(true); }

// Three situations differ here: kept copies are simply read from the start, a buffered result
// drops its copies and is read again, and an unbuffered one can only go on with what was not
// delivered.
void DbResult::rewind() {
  if (m_pre_fetched && !m_keep_rows) {
    if (m_buffered) {
      // The stored client result is read again from its first row.
      m_row_copies.clear();
      m_pre_fetched = false;
      m_single_row_pre_fetch = false;
    } else if (m_fetched_row_count > 0 && !m_row_copies.empty()) {
      // A stream does not go back: what was copied and not delivered yet still comes.
      m_row_copies.pop_front();
    }
  }
  // With a count of 0, fetch_one no longer drops the front copy before delivering. That is why the
  // copy delivered last had to be removed above: with copies 2 and 3 queued and 2 already
  // delivered, it would otherwise come a second time.
  m_fetched_row_count = 0;
  // The end of the rows destroys m_row, so a new one is made for the next pass.
  m_row = std::make_unique<Row>(this);
  if (const auto result = m_result.lock()) {
    quarn_data_seek(result.get(), 0);
    // Kept copies stand for the rows, so the client result is not read again.
    if (m_buffered && !(m_pre_fetched && m_keep_rows)) m_end_reached = false;
  }
}

bool DbResult::next_resultset() {
  const auto session = m_session.lock();
  // An older result must not move the connection on from a later statement's results.
  if (!session || !session->is_current(this)) return false;
  // On false nothing in this object has changed, and the current rows and metadata remain.
  if (!session->next_resultset()) return false;
  session->prepare_fetch(this);
  m_row = std::make_unique<Row>(this);
  return true;
}

// Reads the whole list from the server at the first call that finds a warning count, then hands
// out one entry per call and passes its ownership to the caller. Null means that no entry is left.
std::unique_ptr<script_runner::db::Warning> DbResult::fetch_one_warning() {
  if (!m_warnings_read && get_warning_count() > 0) {
    // The connection cannot run another statement while rows of this one are still to be read. A
    // client result that was released no longer stands in the way.
    if (m_has_resultset && !m_end_reached && !m_result.expired()) {
      throw std::logic_error("Warnings can only be read after all rows were fetched");
    }
    if (const auto session = m_session.lock()) {
      // Collected in a local list first: if the query or a row throws, m_warnings stays unchanged
      // and m_warnings_read stays false, so the next call starts afresh.
      std::list<std::unique_ptr<script_runner::db::Warning>> warnings;
      const auto listed = session->query("show warnings", 13, true);
      while (const script_runner::db::IRow* row = listed->fetch_one()) {
        auto warning = std::make_unique<script_runner::db::Warning>();
        const std::string level = row->get_string(0);
        // A level text other than "Warning" and "Error" becomes Note.
        warning->level = level == "Warning" ? script_runner::db::Warning::Level::Warn
                         : level == "Error" ? script_runner::db::Warning::Level::Error
                                            : script_runner::db::Warning::Level::Note;
        warning->code = static_cast<std::uint32_t>(row->get_int(1));
        warning->msg = row->get_string(2);
        warnings.push_back(std::move(warning));
      }
      m_warnings.splice(m_warnings.end(), warnings);
    }
    m_warnings_read = true;
  }
  if (m_warnings.empty()) return nullptr;
  auto warning = std::move(m_warnings.front());
  m_warnings.pop_front();
  return warning;
}

std::uint64_t DbResult::get_affected_row_count() const {
  // The largest 64-bit value is a marker and not a number of rows, so it is reported as 0.
  return m_affected_rows == std::numeric_limits<std::uint64_t>::max() ? 0 : m_affected_rows;
}

// Asks the live connection at each call and stores nothing, so the answer follows the state of the
// connection. Without a session or an open handle it is 0.
std::uint32_t DbResult::get_warning_count() const {
  const auto session = m_session.lock();
  if (!session || session->get_handle() == nullptr) return 0;
  return quarn_warning_count(session->get_handle());
}

// Maps a client field type to the type scripts see. The type number alone is not enough: the flags
// decide signedness and mark enum and set columns, and the character set separates bytes from
// text.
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
      // Enum and set columns can arrive under a string type with just a flag to mark them. They
      // are tested before the character set, so one with the binary character set is still Enum or
      // Set and not Bytes.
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
      // Text columns share these field types with blobs, so the binary character set is the only
      // thing that makes the content Bytes.
      return charsetnr == QUARN_CHARSET_BINARY ? Type::Bytes : Type::String;
    case QUARN_TYPE_GEOMETRY:
      return Type::Geometry;
    default:
      // Stops at an unknown number instead of passing it on as text, so a new field type of the
      // client needs its own case here.
      throw std::logic_error("Invalid type");
  }
}

}  // namespace shcore::polyglot::database
