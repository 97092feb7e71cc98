/*
 * Reports on standard error and flushes it by hand, since _exit writes out no stdio buffers.
 */
#include "script_engine/platform/fatal_error.h"

#include <unistd.h>

#include <cstdio>

namespace scriptrunner::platform {

void fatal_error(const char* message, int code) {
  std::fprintf(stderr, "Fatal error: %s (code %d)\n", message, code);
  std::fflush(stderr);
  _exit(code);
}

}  // namespace scriptrunner::platform
