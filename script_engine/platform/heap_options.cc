/*
 * Picks the size an option sets by its four-character prefix, parses the rest and stores the byte
 * count; a later option with the same prefix replaces the earlier value.
 */
#include "script_engine/platform/heap_options.h"

#include <limits>

namespace scriptrunner::platform {

std::optional<uint64_t> parse_size(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t multiplier = 1;
  switch (text.back()) {
    case 'k':
    case 'K':
      multiplier = uint64_t{1} << 10;
      break;
    case 'm':
    case 'M':
      multiplier = uint64_t{1} << 20;
      break;
    case 'g':
    case 'G':
      multiplier = uint64_t{1} << 30;
      break;
    default:
      break;
  }
  // Only a recognised suffix is cut: "512m" leaves "512", while "m" alone leaves nothing and is
  // refused.
  if (multiplier != 1) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  // The same test for the suffix; "512m" passes and gives 512 * 1048576 = 536870912.
  if (value > std::numeric_limits<uint64_t>::max() / multiplier) return std::nullopt;
  return value * multiplier;
}

bool HeapOptions::apply(std::string_view option) {
  std::optional<uint64_t>* target = nullptr;
  if (option.starts_with("-Xms")) {
    target = &initial_bytes;
  } else if (option.starts_with("-Xmx")) {
    target = &maximum_bytes;
  } else if (option.starts_with("-Xmn")) {
    target = &young_bytes;
  } else {
    return false;
  }
  const std::optional<uint64_t> size = parse_size(option.substr(4));
  // A malformed size leaves the earlier value in place.
  if (!size) return false;
  *target = size;
  return true;
}

}  // namespace scriptrunner::platform
