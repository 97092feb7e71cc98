// The protocol by which text leaves the library: the caller's buffer, its size and a pointer
// for the length. (NULL, 0) asks for the UTF-8 length without terminator; a buffer of at least
// length + 1 bytes receives the text and a NUL; anything else fails and nothing is truncated.
#ifndef SCRIPT_ENGINE_TEXT_OUT_H_
#define SCRIPT_ENGINE_TEXT_OUT_H_

#include <cstddef>
#include <string_view>

namespace scriptrunner {

void write_text_out(std::string_view text, char* buffer, size_t buffer_size, size_t* result);

// The protocol's first step, shared with byte buffers (which leave without the NUL): true for
// a size query, a failure for a null buffer with a size.
[[nodiscard]] bool is_size_query(const char* buffer, size_t buffer_size);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_TEXT_OUT_H_
