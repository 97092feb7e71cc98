/*
 * Turns the binds of a C caller into named SQL values that SQL can look up later. assign() sends
 * each bind through convert(), which picks the reader by buffer type and puts the reason into
 * error when it can't. time_text() writes date and time records as text. Text, blobs and names are
 * copied, so the caller's buffers are needed only during the call.
 */
#include "src/query_attributes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace quarnrouter::client {
namespace {

// Reads through memcpy because the buffer need not be aligned for the type. The signedness changes
// the value: a byte of 0xff gives 255 when unsigned and -1 when signed.
template <typename Signed, typename Unsigned>
SqlValue read_integer(const void* buffer, bool is_unsigned) {
  if (is_unsigned) {
    Unsigned u;
    std::memcpy(&u, buffer, sizeof u);
    // Only 64-bit values can get here: 9223372036854775808 is one above the limit and becomes
    // text, while the narrower types fit.
    if (uint64_t{u} > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      // The database has no unsigned 64-bit integers.
      return SqlValue::of_text(std::to_string(u));
    }
    return SqlValue::of_integer(static_cast<int64_t>(u));
  }
  Signed s;
  std::memcpy(&s, buffer, sizeof s);
  return SqlValue::of_integer(int64_t{s});
}

// The value of one bind, or an error text.
bool convert(const QUARN_BIND& bind, SqlValue* value, std::string* error) {
  // Tested before the buffer, since a NULL value needs none.
  if (bind.buffer_type == QUARN_TYPE_NULL || (bind.is_null && *bind.is_null)) {
    *value = SqlValue::null();
    return true;
  }
  if (!bind.buffer) {
    *error = "no buffer for a value of type " + std::to_string(bind.buffer_type);
    return false;
  }
  // An explicit length wins; otherwise the caller's natural size is assumed.
  auto length = [&](size_t natural) { return bind.length ? size_t{*bind.length} : natural; };
  auto text_length = [&] {
    // Without a length the text must end with a NUL byte.
    return bind.length ? size_t{*bind.length} : std::strlen(static_cast<const char*>(bind.buffer));
  };
  switch (bind.buffer_type) {
    case QUARN_TYPE_TINY:
      *value = read_integer<int8_t, uint8_t>(bind.buffer, bind.is_unsigned);
      return true;
    case QUARN_TYPE_SHORT:
    case QUARN_TYPE_YEAR:
      *value = read_integer<int16_t, uint16_t>(bind.buffer, bind.is_unsigned);
      return true;
    case QUARN_TYPE_LONG:
    case QUARN_TYPE_INT24:
      *value = read_integer<int32_t, uint32_t>(bind.buffer, bind.is_unsigned);
      return true;
    case QUARN_TYPE_LONGLONG:
      *value = read_integer<int64_t, uint64_t>(bind.buffer, bind.is_unsigned);
      return true;
    case QUARN_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, bind.buffer, sizeof f);
      *value = SqlValue::of_real(f);
      return true;
    }
    case QUARN_TYPE_DOUBLE: {
      double d;
      std::memcpy(&d, bind.buffer, sizeof d);
      *value = SqlValue::of_real(d);
      return true;
    }
    case QUARN_TYPE_DECIMAL:
    case QUARN_TYPE_NEWDECIMAL:
    case QUARN_TYPE_VARCHAR:
    case QUARN_TYPE_JSON:
    case QUARN_TYPE_VAR_STRING:
    case QUARN_TYPE_STRING:
      *value = SqlValue::of_text(std::string(static_cast<const char*>(bind.buffer), text_length()));
      return true;
    case QUARN_TYPE_TINY_BLOB:
    case QUARN_TYPE_MEDIUM_BLOB:
    case QUARN_TYPE_LONG_BLOB:
    case QUARN_TYPE_BLOB:
      // Blobs may contain zero bytes, so their size can't be found by looking for a terminator.
      if (!bind.length) {
        *error = "a blob value needs its length";
        return false;
      }
      *value = SqlValue::of_blob(std::string(static_cast<const char*>(bind.buffer), *bind.length));
      return true;
    case QUARN_TYPE_TIMESTAMP:
    case QUARN_TYPE_DATE:
    case QUARN_TYPE_TIME:
    case QUARN_TYPE_DATETIME: {
      // A missing length counts as a whole record; a shorter one is refused so that the copy below
      // stays inside the buffer.
      if (length(sizeof(QUARN_TIME)) < sizeof(QUARN_TIME)) {
        *error = "a time value needs a whole QUARN_TIME record";
        return false;
      }
      QUARN_TIME t;
      std::memcpy(&t, bind.buffer, sizeof t);
      *value = SqlValue::of_text(time_text(t, bind.buffer_type));
      return true;
    }
    default:
      *error = "unsupported buffer type " + std::to_string(bind.buffer_type);
      return false;
  }
}

}  // namespace

bool QueryAttributes::assign(unsigned int count, const QUARN_BIND* binds, const char* const* names,
                             std::string* error) {
  // Values collect in a local list, so a bind that fails halfway leaves the object's earlier
  // values as they were.
  std::vector<std::pair<std::string, SqlValue>> values;
  if (count > 0 && (!binds || !names)) {
    *error = "query attributes need their values and names";
    return false;
  }
  values.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    if (!names[i]) {
      *error = "query attribute #" + std::to_string(i) + " has no name";
      return false;
    }
    SqlValue value;
    if (!convert(binds[i], &value, error)) {
      *error = "query attribute '" + std::string(names[i]) + "': " + *error;
      return false;
    }
    // Equal names are all kept; find() then returns the first.
    values.emplace_back(names[i], std::move(value));
  }
  values_ = std::move(values);
  return true;
}

// Names are compared exactly, including case. The pointer holds only until the attributes are
// assigned or cleared again.
const SqlValue* QueryAttributes::find(std::string_view name) const {
  for (const auto& [n, v] : values_) {
    if (n == name) return &v;
  }
  return nullptr;
}

// A date drops the time of day, and only a time shows the sign. Widths are minimums, so 120 hours
// print as 120:00:00.
std::string time_text(const QUARN_TIME& t, enum_field_types buffer_type) {
  char text[128];
  char fraction[32] = "";
  // Microseconds are padded to six digits: 1500 gives .001500, while 0 adds no fraction at all.
  if (t.second_part > 0)
    std::snprintf(fraction, sizeof fraction, ".%06lu", t.second_part % 1000000);
  switch (buffer_type) {
    case QUARN_TYPE_DATE:
      std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.year, t.month, t.day);
      break;
    case QUARN_TYPE_TIME:
      std::snprintf(text, sizeof text, "%s%02u:%02u:%02u%s", t.neg ? "-" : "", t.hour, t.minute,
                    t.second, fraction);
      break;
    default:
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u%s", t.year, t.month, t.day,
                    t.hour, t.minute, t.second, fraction);
      break;
  }
  return text;
}

}  // namespace quarnrouter::client
