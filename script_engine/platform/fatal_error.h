// The runtime's fatal-error exit: it reports on standard error and ends the process at once.
#ifndef SCRIPT_ENGINE_PLATFORM_FATAL_ERROR_H_
#define SCRIPT_ENGINE_PLATFORM_FATAL_ERROR_H_

namespace scriptrunner::platform {

// Writes "Fatal error: <message> (code <code>)" and exits with status `code`, running no
// exit handlers: other threads may still be inside the engine.
[[noreturn]] void fatal_error(const char* message, int code);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_FATAL_ERROR_H_
