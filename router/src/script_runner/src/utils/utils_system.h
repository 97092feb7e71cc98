// Queries of the operating system: the size of physical memory and the text of an error
// number. Both are safe to call from any thread.

#ifndef ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_SYSTEM_H_
#define ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_SYSTEM_H_

#include <cstdint>
#include <string>

namespace shcore {

// The machine's physical memory in bytes; 0 when it cannot be read.
[[nodiscard]] std::uint64_t getPhysicalMemorySize();

// The system's description of an error number (untranslated, at most 255 bytes); "" for 0
// and for numbers the system does not know.
[[nodiscard]] std::string errno_to_string(int err);

}  // namespace shcore

#endif  // ROUTER_SRC_SCRIPT_RUNNER_SRC_UTILS_UTILS_SYSTEM_H_
