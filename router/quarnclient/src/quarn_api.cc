// The C entry points. Each one turns a null handle into its failure value and sends the
// work through guarded(), so that no exception crosses into C callers: running out of
// memory and any other failure become the connection's error.
#include "quarnclient/quarn.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "src/connection.h"
#include "src/field_set.h"
#include "src/result_set.h"
#include "src/row_store.h"

namespace client = quarnrouter::client;

namespace {

// Setting the message may itself run out of memory, and an exception leaving a noexcept function
// would end the program. Without a connection there is nowhere to report to.
void report(QUARN* conn, unsigned int code, const char* message) noexcept {
  if (!conn) return;
  try {
    conn->fail(code, client::kStateGeneral, message);
  } catch (...) {
    // Keeping the first failure matters more than its text.
  }
}

// Runs body and returns its result, or returns failure after reporting the exception to conn.
// Callers that return pointers name Result explicitly, since a bare nullptr would deduce the wrong
// type.
template <typename Result, typename Body>
Result guarded(QUARN* conn, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    report(conn, QUARN_CR_OUT_OF_MEMORY, "Out of memory");
  } catch (const std::exception& e) {
    report(conn, QUARN_CR_INTERNAL, e.what());
  } catch (...) {
    report(conn, QUARN_CR_INTERNAL, "Unknown internal failure");
  }
  return failure;
}

// Building a std::string from a null pointer is undefined, so null becomes the empty string here.
std::string text_or_empty(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

QUARN* quarn_init(void) {
  // No connection exists yet to carry an error, so a failure shows only as a null return.
  return guarded<QUARN*>(nullptr, nullptr, [] { return new QUARN(); });
}

int quarn_open(QUARN* conn, const char* path, unsigned int flags) {
  if (!conn) return 1;
  return guarded(conn, 1, [&] { return conn->open(path, flags); });
}

// Results the caller still holds survive this call and must each be freed with
// quarn_free_result().
void quarn_close(QUARN* conn) { delete conn; }

int quarn_real_query(QUARN* conn, const char* text, unsigned long length) {
  if (!conn) return 1;
  return guarded(conn, 1, [&] { return conn->real_query(text, length); });
}

int quarn_next_result(QUARN* conn) {
  if (!conn) return 1;
  // The failure value is 1, because -1 already means that no statement is left.
  return guarded(conn, 1, [&] { return conn->next_result(); });
}

unsigned long long quarn_affected_rows(QUARN* conn) { return conn ? conn->affected_rows() : 0; }

unsigned long long quarn_insert_id(QUARN* conn) { return conn ? conn->insert_id() : 0; }

// The text belongs to the connection and lasts until the next statement begins. Null means that
// the last statement left no such line.
const char* quarn_info(QUARN* conn) { return conn ? conn->info() : nullptr; }

unsigned int quarn_warning_count(QUARN* conn) { return conn ? conn->warning_count() : 0; }

// The error getters also answer for a null handle, so a caller whose quarn_init() failed can still
// print a message, a code and a state.
const char* quarn_error(QUARN* conn) {
  return conn ? conn->error().message() : "No connection handle";
}

unsigned int quarn_errno(QUARN* conn) {
  return conn ? conn->error().code() : QUARN_CR_BAD_ARGUMENT;
}

const char* quarn_sqlstate(QUARN* conn) {
  return conn ? conn->error().sql_state() : client::kStateGeneral;
}

bool quarn_bind_param(QUARN* conn, unsigned int count, const QUARN_BIND* binds,
                      const char* const* names) {
  if (!conn) return true;
  // True means failure here, as in QUARN::bind_param().
  return guarded(conn, true, [&] { return conn->bind_param(count, binds, names); });
}

int quarn_session_track_get_first(QUARN* conn, enum enum_session_state_type kind, const char** data,
                                  size_t* length) {
  return conn ? conn->tracker().first(kind, data, length) : 1;
}

int quarn_session_track_get_next(QUARN* conn, enum enum_session_state_type kind, const char** data,
                                 size_t* length) {
  return conn ? conn->tracker().next(kind, data, length) : 1;
}

QUARN_RES* quarn_store_result(QUARN* conn) {
  if (!conn) return nullptr;
  // Null with quarn_errno() at 0 means the statement had no result set; any other code means a
  // failure.
  return guarded<QUARN_RES*>(conn, nullptr, [&] { return conn->store_result(); });
}

QUARN_RES* quarn_use_result(QUARN* conn) {
  if (!conn) return nullptr;
  return guarded<QUARN_RES*>(conn, nullptr, [&] { return conn->use_result(); });
}

void quarn_free_result(QUARN_RES* result) { delete result; }

void quarn_data_seek(QUARN_RES* result, unsigned long long offset) {
  if (result) result->data_seek(offset);
}

unsigned long long quarn_num_rows(QUARN_RES* result) { return result ? result->num_rows() : 0; }

unsigned int quarn_num_fields(QUARN_RES* result) { return result ? result->num_fields() : 0; }

QUARN_FIELD* quarn_fetch_fields(QUARN_RES* result) {
  return result ? result->fetch_fields() : nullptr;
}

QUARN_ROW quarn_fetch_row(QUARN_RES* result) {
  if (!result) return nullptr;
  // The error goes to the connection the result reads from. For a result without one, a failure
  // looks like the end of the rows.
  return guarded<QUARN_ROW>(result->connection(), nullptr, [&] { return result->fetch_row(); });
}

unsigned long* quarn_fetch_lengths(QUARN_RES* result) {
  return result ? result->fetch_lengths() : nullptr;
}

// Builds a stored result from the caller's arrays. values holds the cells row by row, and lengths,
// if given, has the same layout. The caller frees the result.
QUARN_RES* quarn_canned_result(const QUARN_FIELD* fields, unsigned int field_count,
                               const char* const* values, const unsigned long* lengths,
                               unsigned long long row_count) {
  // values may be null when there are no cells to read, that is with no rows or no fields.
  if ((field_count > 0 && !fields) || (row_count > 0 && field_count > 0 && !values)) {
    return nullptr;
  }
  return guarded<QUARN_RES*>(nullptr, nullptr, [&] {
    std::vector<client::FieldDescription> descriptions;
    descriptions.reserve(field_count);
    for (unsigned int i = 0; i < field_count; ++i) {
      const QUARN_FIELD& f = fields[i];
      client::FieldDescription s;
      s.name = text_or_empty(f.name);
      s.org_name = text_or_empty(f.org_name);
      s.table = text_or_empty(f.table);
      s.org_table = text_or_empty(f.org_table);
      s.db = text_or_empty(f.db);
      // A null catalog becomes empty here; the default of FieldDescription is overwritten.
      s.catalog = text_or_empty(f.catalog);
      s.length = f.length;
      s.flags = f.flags;
      s.decimals = f.decimals;
      s.charsetnr = f.charsetnr;
      s.type = f.type;
      descriptions.push_back(std::move(s));
    }
    client::RowStore rows(field_count);
    for (unsigned long long r = 0; r < row_count; ++r) {
      for (unsigned int c = 0; c < field_count; ++c) {
        // With 3 fields, row 2 and column 1 give index 7. The cast comes first so that the product
        // is computed in size_t.
        size_t at = static_cast<size_t>(r) * field_count + c;
        const char* value = values[at];
        // A null pointer stands for SQL NULL, unlike a pointer to an empty string.
        if (!value) {
          rows.add_null();
        } else {
          // Without lengths a value ends at its first NUL byte, so values that contain NUL bytes
          // need them.
          rows.add_value(lengths ? std::string_view(value, lengths[at]) : std::string_view(value));
        }
      }
      rows.end_row();
    }
    return new QUARN_RES(client::FieldSet(std::move(descriptions)), std::move(rows));
  });
}

int quarn_canned_answer(QUARN* conn, const char* text, unsigned long length,
                        const QUARN_RES* result) {
  if (!conn) return 1;
  // The connection copies result, so the caller must still free it.
  return guarded(conn, 1, [&] { return conn->canned_answer(text, length, result); });
}

}  // extern "C"
