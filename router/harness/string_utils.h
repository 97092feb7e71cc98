// Small text helpers of the harness.

#ifndef ROUTER_HARNESS_STRING_UTILS_H_
#define ROUTER_HARNESS_STRING_UTILS_H_

#include <string>
#include <string_view>

namespace quarn_harness {

// The elements in order with `delimiter` between them; an empty range gives "".
template <typename Container>
[[nodiscard]] std::string join(const Container& elements, std::string_view delimiter) {
  std::string result;
  bool first = true;
  for (const auto& element : elements) {
    if (!first) result += delimiter;
    first = false;
    result += element;
  }
  return result;
}

}  // namespace quarn_harness

#endif  // ROUTER_HARNESS_STRING_UTILS_H_
