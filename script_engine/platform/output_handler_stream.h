// A byte stream that forwards each write to a native poly_output_handler: how engines and
// contexts receive their standard output and standard error.
#ifndef SCRIPT_ENGINE_PLATFORM_OUTPUT_HANDLER_STREAM_H_
#define SCRIPT_ENGINE_PLATFORM_OUTPUT_HANDLER_STREAM_H_

#include <string_view>

#include "scriptrunner/poly_api.h"

namespace scriptrunner::platform {

struct OutputHandlerStream {
  poly_output_handler handler = nullptr;
  void* data = nullptr;

  [[nodiscard]] bool is_set() const { return handler != nullptr; }

  // Calls the handler on the writing thread; an empty write calls nothing.
  void write(std::string_view bytes) const {
    if (!bytes.empty()) handler(bytes.data(), bytes.size(), data);
  }
};

// Replaces each stream whose handler is given; a null handler leaves its stream as it was.
inline void set_output(OutputHandlerStream& out, OutputHandlerStream& err,
                       poly_output_handler stdout_handler, poly_output_handler stderr_handler,
                       void* data) {
  if (stdout_handler != nullptr) out = {stdout_handler, data};
  if (stderr_handler != nullptr) err = {stderr_handler, data};
}

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_OUTPUT_HANDLER_STREAM_H_
