// The protocol by which text leaves the library: the caller's buffer, its size and a pointer
// for the length. (NULL, 0) asks for the UTF-8 length without terminator; a buffer of at least
// length + 1 bytes receives the text and a NUL; anything else fails and nothing is truncated.
#ifndef SCRIPT_ENGINE_TEXT_OUT_H_
#define SCRIPT_ENGINE_TEXT_OUT_H_

#include <cstddef>
#include <string_view>

namespace scriptrunner {

void write_text_out(std::string_view text, char* buffer, size_t buffer_size, size_t* result);

// The same without the NUL, for byte buffers: the buffer needs exactly the byte count.
void write_bytes_out(std::string_view bytes, char* buffer, size_t buffer_size, size_t* result);

}  // namespace scriptrunner

#endif  // SCRIPT_ENGINE_TEXT_OUT_H_
