// The items that cross between a caller of execute and a context's run thread: the
// statement to run (Code) and its result (Result). Both carry the id of the call that
// queued the statement, so that a caller takes only the result of its own call.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_QUEUE_ITEMS_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_QUEUE_ITEMS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "script_runner_interface.h"

namespace script_runner {

struct Code {
  std::string statement;
  ResultType result_type = ResultType::Json;
  std::uint64_t call_id = 0;
};

// Every queued result has both a state and a text.
struct Result {
  std::optional<ResultState> state;
  std::optional<std::string> data;
  std::uint64_t call_id = 0;
};

}  // namespace script_runner

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_SCRIPT_RUNNER_QUEUE_ITEMS_H_
