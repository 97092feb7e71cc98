// Query attributes: named values that a caller attaches to the next statement of a session.
// The store checks each value as it is set and reports the refused names together; the
// accepted values are turned into records in the client's binding form just before the
// statement runs.
//
// Limits: at most 32 attributes, names and string values of at most 1024 bytes.
// Not synchronised: a store belongs to one session and its thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_QUERY_ATTRIBUTES_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_QUERY_ATTRIBUTES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "quarnclient/quarn.h"
#include "script_runner_value.h"

namespace shcore::polyglot {
class Date;
}  // namespace shcore::polyglot

namespace shcore::polyglot::database {

inline constexpr std::size_t k_max_query_attributes = 32;
inline constexpr std::size_t k_max_query_attribute_length = 1024;

class IQuery_attribute_value {
 public:
  virtual ~IQuery_attribute_value();
};

struct Query_attribute {
  Query_attribute(std::string name, std::unique_ptr<IQuery_attribute_value> value);

  std::string name;
  std::unique_ptr<IQuery_attribute_value> value;
};

// One value in the client's binding form: its buffer type, a pointer to its bytes and their
// size, the is-null flag and the unsigned mark. The pointer refers into the record itself,
// so it is re-pointed whenever a record is copied or moved.
class Classic_query_attribute : public IQuery_attribute_value {
 public:
  static constexpr unsigned int k_unsigned_flag = 0x20;

  // SQL NULL.
  Classic_query_attribute();
  explicit Classic_query_attribute(std::int64_t value);
  explicit Classic_query_attribute(std::uint64_t value);
  explicit Classic_query_attribute(double value);
  explicit Classic_query_attribute(std::string value);
  // A date, a time or both; `type` is the matching buffer type (TIMESTAMP, DATE or TIME).
  Classic_query_attribute(const QUARN_TIME& value, enum_field_types type);

  Classic_query_attribute(const Classic_query_attribute& other);
  Classic_query_attribute(Classic_query_attribute&& other) noexcept;
  Classic_query_attribute& operator=(const Classic_query_attribute& other);
  // Exchanges the contents of the two records.
  Classic_query_attribute& operator=(Classic_query_attribute&& other) noexcept;
  ~Classic_query_attribute() override;

  [[nodiscard]] enum_field_types type() const { return m_type; }
  [[nodiscard]] const void* data() const { return m_data_ptr; }
  [[nodiscard]] unsigned long size() const { return m_size; }
  [[nodiscard]] bool is_null() const { return m_is_null; }
  [[nodiscard]] unsigned int flags() const { return m_flags; }

  // A client bind that points into this record; valid while the record is neither changed
  // nor moved.
  [[nodiscard]] QUARN_BIND as_bind();

 private:
  void update_data_ptr();

  std::variant<std::monostate, std::int64_t, std::uint64_t, double, std::string, QUARN_TIME>
      m_value;
  enum_field_types m_type;
  void* m_data_ptr = nullptr;
  unsigned long m_size = 0;
  bool m_is_null = false;
  unsigned int m_flags = 0;
};

// The buffer type and record of a Date: TIMESTAMP for a date and time, DATE for a date only,
// TIME for a time only.
[[nodiscard]] Classic_query_attribute to_classic_query_attribute(const Date& date);

// The binding form of a stored value: Null, Bool (as the integer 0 or 1), Integer,
// UInteger, Float, String and Date; null for any other kind.
[[nodiscard]] std::unique_ptr<IQuery_attribute_value> to_classic_query_attribute(
    const shcore::Value& value);

class Query_attribute_store {
 public:
  using Converter =
      std::function<std::unique_ptr<IQuery_attribute_value>(const shcore::Value& value)>;

  // Stores one attribute, replacing an earlier value of the name in its place. A refused one
  // (the 33rd name, a name or string value over 1024 bytes, or a kind other than Null, Bool,
  // Integer, UInteger, Float, String and Date) is only noted for handle_errors and leaves an
  // earlier value of the name as it was. Returns whether it was accepted.
  bool set(const std::string& name, const shcore::Value& value);

  // Clears the store, then sets every entry in the map's key order; true when all were
  // accepted. An empty pointer only clears.
  bool set(const std::shared_ptr<shcore::Value::Map_type>& attributes);

  void clear();

  // Reports the names refused since the last report: with `raise`, clears the whole store
  // and throws std::invalid_argument; otherwise logs a warning and keeps what was accepted.
  void handle_errors(bool raise);

  // One attribute per stored name, in the order the names were first set; values for which
  // the converter gives nothing are left out.
  [[nodiscard]] std::vector<Query_attribute> get_query_attributes(const Converter& converter) const;

  [[nodiscard]] std::size_t size() const { return m_order.size(); }

 private:
  std::unordered_map<std::string, shcore::Value> m_store;
  std::vector<std::string> m_order;
  std::vector<std::string> m_exceeded;
  std::vector<std::string> m_invalid_name_length;
  std::vector<std::string> m_invalid_value_length;
  std::vector<std::string> m_unsupported_type;
};

}  // namespace shcore::polyglot::database

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_DATABASE_QUERY_ATTRIBUTES_H_
