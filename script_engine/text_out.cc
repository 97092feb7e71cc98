/*
 * Validates the caller's buffer, then copies the text and its terminator. The code relies on fail
 * not returning: that keeps the copy from running on a rejected buffer and leaves the result
 * unwritten.
 */
#include "script_engine/text_out.h"

#include <cstdint>
#include <cstring>

#include "script_engine/platform_names.h"

namespace scriptrunner {

bool is_size_query(const char* buffer, size_t buffer_size) {
  if (buffer != nullptr) return false;
  if (buffer_size != 0) {
    fail(FailureKind::kIllegalArgument, "Non zero buffer size passed along with nullptr");
  }
  return true;
}

void write_text_out(std::string_view text, char* buffer, size_t buffer_size, size_t* result) {
  if (is_size_query(buffer, buffer_size)) {
    *result = text.size();
    return;
  }
  // Sizes are compared as signed 64-bit numbers.
  if (static_cast<int64_t>(buffer_size) < static_cast<int64_t>(text.size()) + 1) {
    fail(FailureKind::kIllegalArgument,
         "The buffer is too small to hold the NUL-terminated string.");
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *result = text.size();
}

}  // namespace scriptrunner
