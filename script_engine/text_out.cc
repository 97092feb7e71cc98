#include "script_engine/text_out.h"

#include <cstdint>
#include <cstring>

#include "script_engine/platform_names.h"

namespace scriptrunner {
namespace {

constexpr const char* kNullBufferWithSize = "Non zero buffer size passed along with nullptr";

}  // namespace

void write_text_out(std::string_view text, char* buffer, size_t buffer_size, size_t* result) {
  if (buffer == nullptr) {
    if (buffer_size != 0) fail(FailureKind::kIllegalArgument, kNullBufferWithSize);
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

void write_bytes_out(std::string_view bytes, char* buffer, size_t buffer_size, size_t* result) {
  if (buffer == nullptr) {
    if (buffer_size != 0) fail(FailureKind::kIllegalArgument, kNullBufferWithSize);
    *result = bytes.size();
    return;
  }
  if (static_cast<int64_t>(buffer_size) < static_cast<int64_t>(bytes.size())) {
    fail(FailureKind::kIllegalArgument, "Provided buffer is too small to hold the data.");
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *result = bytes.size();
}

}  // namespace scriptrunner
