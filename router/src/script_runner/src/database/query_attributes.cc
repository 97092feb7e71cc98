/*
 * Collects named values for a statement, checks them on entry and turns them into records that the
 * client library can bind. The store keeps the values in a hash map and the names in a separate
 * vector that preserves their order; both hold the same names at all times. Refused names go into
 * one list per reason until handle_errors reports them. A converter passed by the caller then
 * builds the records, and to_classic_query_attribute has the signature for that. Each record
 * points into its own storage, so every constructor and assignment that sets a value has to
 * re-point it.
 */
#include "database/query_attributes.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "native_wrappers/polyglot_object_bridge.h"
#include "objects/polyglot_date.h"
#include "router/harness/logging.h"
#include "utils/utils_string.h"

namespace shcore::polyglot::database {

namespace {

constexpr const char* k_log_domain = "script_runner_plugin";

// Gives null both for a value that is not a native object and for a native object of another
// class, so callers need one test only. The pointer does not own the date and must not outlive the
// object behind the value.
const Date* as_date(const shcore::Value& value) {
  if (value.get_type() != Value_type::NativeObject) return nullptr;
  return dynamic_cast<const Date*>(value.as_object_bridge().get());
}

}  // namespace

IQuery_attribute_value::~IQuery_attribute_value() = default;

Query_attribute::Query_attribute(std::string name_, std::unique_ptr<IQuery_attribute_value> value_)
    : name(std::move(name_)), value(std::move(value_)) {}

// The value stays std::monostate and the data pointer keeps its null default, so there is nothing
// to point at.
Classic_query_attribute::Classic_query_attribute() : m_type(QUARN_TYPE_NULL), m_is_null(true) {}

Classic_query_attribute::Classic_query_attribute(std::int64_t value)
    : m_value(value), m_type(QUARN_TYPE_LONGLONG), m_size(sizeof value) {
  update_data_ptr();
}

// Shares the buffer type with the signed constructor; the flag alone makes the client read the 8
// bytes as unsigned. Without it, a value of 2^63 or more would arrive as a negative number.
Classic_query_attribute::Classic_query_attribute(std::uint64_t value)
    : m_value(value), m_type(QUARN_TYPE_LONGLONG), m_size(sizeof value), m_flags(k_unsigned_flag) {
  update_data_ptr();
}

Classic_query_attribute::Classic_query_attribute(double value)
    : m_value(value), m_type(QUARN_TYPE_DOUBLE), m_size(sizeof value) {
  update_data_ptr();
}

Classic_query_attribute::Classic_query_attribute(std::string value)
    : m_value(std::move(value)), m_type(QUARN_TYPE_STRING) {
  // The size is taken from the stored string, because the parameter has already been moved from.
  m_size = static_cast<unsigned long>(std::get<std::string>(m_value).size());
  update_data_ptr();
}

// The caller must pass a buffer type that fits the time_type inside the value; the two are not
// compared.
Classic_query_attribute::Classic_query_attribute(const QUARN_TIME& value, enum_field_types type)
    : m_value(value), m_type(type), m_size(sizeof(QUARN_TIME)) {
  update_data_ptr();
}

// The data pointer is left out of the copied members on purpose: it refers into the other record
// and would dangle once that one is gone.
Classic_query_attribute::Classic_query_attribute(const Classic_query_attribute& other)
    : m_value(other.m_value),
      m_type(other.m_type),
      m_size(other.m_size),
      m_is_null(other.m_is_null),
      m_flags(other.m_flags) {
  update_data_ptr();
}

// A moved string may keep short text inside its own object, so its bytes can change address even
// in a move. Both records therefore compute their pointers anew; the variant of the source still
// holds the same alternative.
Classic_query_attribute::Classic_query_attribute(Classic_query_attribute&& other) noexcept
    : m_value(std::move(other.m_value)),
      m_type(other.m_type),
      m_size(other.m_size),
      m_is_null(other.m_is_null),
      m_flags(other.m_flags) {
  update_data_ptr();
  other.update_data_ptr();
}

Classic_query_attribute& Classic_query_attribute::operator=(const Classic_query_attribute& other) {
  if (this != &other) {
    m_value = other.m_value;
    m_type = other.m_type;
    m_size = other.m_size;
    m_is_null = other.m_is_null;
    m_flags = other.m_flags;
    update_data_ptr();
  }
  return *this;
}

Classic_query_attribute& Classic_query_attribute::operator=(
    Classic_query_attribute&& other) noexcept {
  if (this != &other) {
    std::swap(m_value, other.m_value);
    std::swap(m_type, other.m_type);
    std::swap(m_size, other.m_size);
    std::swap(m_is_null, other.m_is_null);
    std::swap(m_flags, other.m_flags);
    // Both records' pointers referred to their old contents.
    update_data_ptr();
    other.update_data_ptr();
  }
  return *this;
}

Classic_query_attribute::~Classic_query_attribute() = default;

// Has to run after every change to m_value. A string yields the address of its characters, any
// other value the address of the stored object itself, and the empty alternative yields null.
void Classic_query_attribute::update_data_ptr() {
  m_data_ptr = std::visit(
      [](auto& stored) -> void* {
        using Stored = std::decay_t<decltype(stored)>;
        if constexpr (std::is_same_v<Stored, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<Stored, std::string>) {
          return stored.data();
        } else {
          return &stored;
        }
      },
      m_value);
}

QUARN_BIND Classic_query_attribute::as_bind() {
  QUARN_BIND bind{};
  bind.buffer_type = m_type;
  bind.buffer = m_data_ptr;
  // Length and null mark are handed over as addresses of members, not as values, so the record
  // must stay in place until the client has finished with the bind.
  bind.length = &m_size;
  bind.is_null = &m_is_null;
  bind.is_unsigned = (m_flags & k_unsigned_flag) != 0;
  return bind;
}

Classic_query_attribute to_classic_query_attribute(const Date& date) {
  QUARN_TIME time{};
  time.year = static_cast<unsigned int>(date.get_year());
  // Date counts months from 0 and the client from 1, so January goes from 0 to 1.
  time.month = static_cast<unsigned int>(date.get_month() + 1);
  time.day = static_cast<unsigned int>(date.get_day());
  time.hour = static_cast<unsigned int>(date.get_hour());
  time.minute = static_cast<unsigned int>(date.get_minute());
  time.second = static_cast<unsigned int>(date.get_second());
  time.second_part = static_cast<unsigned long>(date.get_usec());
  time.neg = false;
  if (date.has_date() && date.has_time()) {
    time.time_type = QUARN_TIMESTAMP_DATETIME;
    return {time, QUARN_TYPE_TIMESTAMP};
  }
  if (date.has_date()) {
    time.time_type = QUARN_TIMESTAMP_DATE;
    return {time, QUARN_TYPE_DATE};
  }
  // Also the outcome for a date object that reports neither a date nor a time part.
  time.time_type = QUARN_TIMESTAMP_TIME;
  return {time, QUARN_TYPE_TIME};
}

std::unique_ptr<IQuery_attribute_value> to_classic_query_attribute(const shcore::Value& value) {
  switch (value.get_type()) {
    case Value_type::Null:
      return std::make_unique<Classic_query_attribute>();
    case Value_type::Bool:
      // The explicit 64-bit type selects the signed constructor; a plain int would be ambiguous
      // between the two integer constructors and the double one.
      return std::make_unique<Classic_query_attribute>(std::int64_t{value.as_bool() ? 1 : 0});
    case Value_type::Integer:
      return std::make_unique<Classic_query_attribute>(value.as_int());
    case Value_type::UInteger:
      return std::make_unique<Classic_query_attribute>(value.as_uint());
    case Value_type::Float:
      return std::make_unique<Classic_query_attribute>(value.as_double());
    case Value_type::String:
      return std::make_unique<Classic_query_attribute>(value.get_string());
    case Value_type::NativeObject:
      if (const Date* date = as_date(value)) {
        // The record returned for the date is moved into the heap object, and the move constructor
        // re-points it there.
        return std::make_unique<Classic_query_attribute>(to_classic_query_attribute(*date));
      }
      return nullptr;
    default:
      return nullptr;
  }
}

bool Query_attribute_store::set(const std::string& name, const shcore::Value& value) {
  // A name already stored skips the count and length checks, as it passed them when it was first
  // accepted. So a full store of 32 still takes a new value for a known name.
  const bool known = m_store.find(name) != m_store.end();
  if (!known) {
    // The count is tested first: a new name that is both too many and too long is noted only as
    // exceeding the limit.
    if (m_order.size() >= k_max_query_attributes) {
      m_exceeded.push_back(name);
      return false;
    }
    if (name.size() > k_max_query_attribute_length) {
      m_invalid_name_length.push_back(name);
      return false;
    }
  }

  // Checks the value before anything is written, which is what leaves an earlier value untouched
  // after a refusal. A string of exactly 1024 bytes still passes.
  switch (value.get_type()) {
    case Value_type::Null:
    case Value_type::Bool:
    case Value_type::Integer:
    case Value_type::UInteger:
    case Value_type::Float:
      break;
    case Value_type::String:
      if (value.get_string().size() > k_max_query_attribute_length) {
        m_invalid_value_length.push_back(name);
        return false;
      }
      break;
    case Value_type::NativeObject:
      if (as_date(value) != nullptr) break;
      [[fallthrough]];
    default:
      m_unsupported_type.push_back(name);
      return false;
  }

  // Map and order list change together, and get_query_attributes relies on that when it looks up
  // each ordered name. Setting a, b and then a again leaves the order a, b with the new value for
  // a.
  m_store.insert_or_assign(name, value);
  if (!known) m_order.push_back(name);
  return true;
}

bool Query_attribute_store::set(const std::shared_ptr<shcore::Value::Map_type>& attributes) {
  // Also drops refusals that were not reported yet.
  clear();
  if (!attributes) return true;
  bool all_accepted = true;
  for (const auto& [name, value] : *attributes) {
    // Goes on after a refusal, so that one report can name every refused entry.
    if (!set(name, value)) all_accepted = false;
  }
  return all_accepted;
}

void Query_attribute_store::clear() {
  m_store.clear();
  m_order.clear();
  m_exceeded.clear();
  m_invalid_name_length.clear();
  m_invalid_value_length.clear();
  m_unsupported_type.clear();
}

void Query_attribute_store::handle_errors(bool raise) {
  // Each format takes a plural ending and the joined names: two refused names a and b of an
  // unsupported kind give "attributes have an unsupported data type: a, b". The limits are written
  // out in the texts and must follow the constants when those change.
  const std::pair<const std::vector<std::string>*, const char*> lists[] = {
      {&m_invalid_name_length,
       "The following query attribute%s exceed the maximum name length (1024): %s"},
      {&m_invalid_value_length,
       "The following query attribute%s exceed the maximum value length (1024): %s"},
      {&m_unsupported_type, "The following query attribute%s have an unsupported data type: %s"},
      {&m_exceeded, "The following query attribute%s exceed the maximum limit (32): %s"},
  };
  std::vector<std::string> messages;
  for (const auto& [names, format] : lists) {
    if (names->empty()) continue;
    messages.push_back(
        str_format(format, names->size() == 1 ? "" : "s", str_join(*names, ", ").c_str()));
  }
  if (messages.empty()) return;

  const std::string text =
      str_format("%s: %s",
                 raise ? "Invalid query attributes found"
                       : "Invalid query attributes found, they will be ignored",
                 str_join(messages, "\n\t").c_str());
  if (raise) {
    // The message is complete by now, so emptying the lists it was built from does no harm.
    clear();
    throw std::invalid_argument(text);
  }
  // The text contains names chosen by the caller, so it is passed as an argument and not as the
  // format.
  quarn_harness::logging::log_warning(k_log_domain, "%s", text.c_str());
  m_exceeded.clear();
  m_invalid_name_length.clear();
  m_invalid_value_length.clear();
  m_unsupported_type.clear();
}

// Walks the order list because the hash map has no order of its own. The store is left unchanged,
// so a second call gives the same names until clear is called.
std::vector<Query_attribute> Query_attribute_store::get_query_attributes(
    const Converter& converter) const {
  std::vector<Query_attribute> attributes;
  attributes.reserve(m_order.size());
  for (const std::string& name : m_order) {
    if (auto value = converter(m_store.at(name))) attributes.emplace_back(name, std::move(value));
  }
  return attributes;
}

}  // namespace shcore::polyglot::database
