// The engine's text-out protocol in one place: ask for the length with no buffer, then read
// into a buffer of length + 1.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_TEXT_OUT_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_TEXT_OUT_H_

#include <cstddef>
#include <string>

#include "scriptrunner/poly_api.h"

namespace shcore::polyglot {

// `read(buffer, size, &length)` is one engine call. On success `*text` holds the text; on
// failure the status of the failing round is returned and `*text` is left as it was.
// `length_failed`, when given, tells whether the length query was the round that failed.
template <typename Read>
poly_status read_text_out(Read&& read, std::string* text, bool* length_failed = nullptr) {
  std::size_t length = 0;
  poly_status status = read(nullptr, 0, &length);
  if (length_failed != nullptr) *length_failed = status != poly_ok;
  if (status != poly_ok) return status;
  std::string buffer(length + 1, '\0');
  status = read(buffer.data(), buffer.size(), &length);
  if (status != poly_ok) return status;
  buffer.resize(length);
  *text = std::move(buffer);
  return poly_ok;
}

}  // namespace shcore::polyglot

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_POLYGLOT_TEXT_OUT_H_
