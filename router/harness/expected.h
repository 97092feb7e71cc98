// A value or an error: the result type of name resolution.

#ifndef ROUTER_HARNESS_EXPECTED_H_
#define ROUTER_HARNESS_EXPECTED_H_

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace stdx {

// Wraps an error so that expected can tell it from a value even when T and E are the same type.
template <typename E>
class unexpected {
 public:
  explicit unexpected(E error) : error_(std::move(error)) {}
  [[nodiscard]] const E& error() const& { return error_; }
  // Hands out a reference into the wrapper for moving from; expected's error constructor uses it
  // to avoid a copy.
  [[nodiscard]] E&& error() && { return std::move(error_); }

 private:
  E error_;
};

class bad_expected_access : public std::logic_error {
 public:
  bad_expected_access() : std::logic_error("expected holds an error") {}
};

// Holds a T at variant index 0 or an E at index 1. Selecting by index rather than by type keeps
// this valid when T and E coincide.
template <typename T, typename E>
class [[nodiscard]] expected {
 public:
  // Both constructors are implicit so that a function can return a plain value or an unexpected
  // directly.
  expected(T value) : storage_(std::in_place_index<0>, std::move(value)) {}
  expected(unexpected<E> error) : storage_(std::in_place_index<1>, std::move(error).error()) {}

  [[nodiscard]] bool has_value() const { return storage_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  [[nodiscard]] const T& value() const& {
    if (!has_value()) throw bad_expected_access();
    return std::get<0>(storage_);
  }
  [[nodiscard]] T& value() & {
    if (!has_value()) throw bad_expected_access();
    return std::get<0>(storage_);
  }
  // Unlike value(), the operators do not test first: on an error std::get throws
  // std::bad_variant_access, not bad_expected_access.
  const T& operator*() const& { return std::get<0>(storage_); }
  T& operator*() & { return std::get<0>(storage_); }
  const T* operator->() const { return &std::get<0>(storage_); }
  T* operator->() { return &std::get<0>(storage_); }

  // Only when !has_value().
  [[nodiscard]] const E& error() const { return std::get<1>(storage_); }

 private:
  std::variant<T, E> storage_;
};

}  // namespace stdx

#endif  // ROUTER_HARNESS_EXPECTED_H_
