// Named values bound with quarn_bind_param, copied so that the caller's buffers may change
// or go away before the query runs.
#ifndef ROUTER_QUARNCLIENT_SRC_QUERY_ATTRIBUTES_H_
#define ROUTER_QUARNCLIENT_SRC_QUERY_ATTRIBUTES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarnclient/quarn.h"
#include "src/sql_value.h"

namespace quarnrouter::client {

class QueryAttributes {
 public:
  // Replaces the attributes with copies of the bound values. On a refused value it keeps
  // nothing and gives false with the reason in *error.
  [[nodiscard]] bool assign(unsigned int count, const QUARN_BIND* binds, const char* const* names,
                            std::string* error);

  // The value of the first attribute of that name, or null.
  [[nodiscard]] const SqlValue* find(std::string_view name) const;

  void clear() { values_.clear(); }

 private:
  std::vector<std::pair<std::string, SqlValue>> values_;
};

// The text of a time record bound with a temporal buffer type: "YYYY-MM-DD" for DATE,
// "[-]HH:MM:SS[.ffffff]" for TIME, "YYYY-MM-DD HH:MM:SS[.ffffff]" for TIMESTAMP and DATETIME.
[[nodiscard]] std::string time_text(const QUARN_TIME& time, enum_field_types buffer_type);

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_QUERY_ATTRIBUTES_H_
