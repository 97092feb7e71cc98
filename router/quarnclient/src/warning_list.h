// The warnings that the statement last run raised through the SQL function
// warn(level, code, message), and the result that "show warnings" gives for them.
#ifndef ROUTER_QUARNCLIENT_SRC_WARNING_LIST_H_
#define ROUTER_QUARNCLIENT_SRC_WARNING_LIST_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/sql_value.h"

struct QUARN_RES;

namespace quarnrouter::client {

struct Warning {
  std::string level;  // "Note", "Warning" or "Error"
  unsigned int code = 0;
  std::string message;
};

class WarningList {
 public:
  // The list keeps the first kMaxKept warnings of a statement; the count goes on.
  static constexpr size_t kMaxKept = 1024;

  void clear();
  void add(std::string level, unsigned int code, std::string message);
  // Checks the arguments of warn() and adds the warning; an error text when they are wrong.
  [[nodiscard]] std::optional<std::string> add_from_sql(const CellView& level, const CellView& code,
                                                        const CellView& message);

  [[nodiscard]] unsigned int count() const { return count_; }
  [[nodiscard]] const std::vector<Warning>& entries() const { return entries_; }

  // A stored result with the columns Level, Code and Message, one row per kept warning.
  [[nodiscard]] std::unique_ptr<QUARN_RES> to_result() const;

 private:
  std::vector<Warning> entries_;
  unsigned int count_ = 0;
};

}  // namespace quarnrouter::client

#endif  // ROUTER_QUARNCLIENT_SRC_WARNING_LIST_H_
