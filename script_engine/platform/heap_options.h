// Heap sizes of an isolate, read from the runtime options of its creation parameters; they
// set the heap limits of the script engine instances of the isolate's contexts.
#ifndef SCRIPT_ENGINE_PLATFORM_HEAP_OPTIONS_H_
#define SCRIPT_ENGINE_PLATFORM_HEAP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace scriptrunner::platform {

struct HeapOptions {
  std::optional<uint64_t> initial_bytes;  // -Xms
  std::optional<uint64_t> maximum_bytes;  // -Xmx
  std::optional<uint64_t> young_bytes;    // -Xmn

  // Applies one option ("-Xmx512m"); false when it is not a heap option with a valid size.
  [[nodiscard]] bool apply(std::string_view option);
};

// A size: decimal digits with an optional k, m or g suffix (either case); nullopt when
// malformed or beyond 64 bits.
[[nodiscard]] std::optional<uint64_t> parse_size(std::string_view text);

}  // namespace scriptrunner::platform

#endif  // SCRIPT_ENGINE_PLATFORM_HEAP_OPTIONS_H_
