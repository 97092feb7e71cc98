#include "utils/utils_system.h"

#include <string.h>
#include <unistd.h>

namespace shcore {

namespace {

constexpr std::size_t k_max_error_text = 255;

}  // namespace

std::uint64_t getPhysicalMemorySize() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

std::string errno_to_string(int err) {
  if (err == 0) return {};
  // Unlike strerror_r this neither depends on the process locale nor invents a text for
  // numbers the system does not know.
  const char* text = ::strerrordesc_np(err);
  if (text == nullptr) return {};
  return std::string(text, ::strnlen(text, k_max_error_text));
}

}  // namespace shcore
