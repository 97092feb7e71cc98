// An in-memory User_defaults for tests.
#ifndef DESKTOP_TESTS_MEMORY_USER_DEFAULTS_H_
#define DESKTOP_TESTS_MEMORY_USER_DEFAULTS_H_

#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "desktop/core/user_defaults.h"

namespace craftdeck::testing {

// Stores every value as text, so that a text where a number is expected reads as absent,
// as in the file-backed store.
class Memory_user_defaults : public User_defaults {
 public:
  // `std::less<>` lets find() take a string_view without building a string; the setters still
  // build one, because operator[] needs a real key.
  std::map<std::string, std::string, std::less<>> values;
  // Kept apart from `values`, so a key set as a string or number is not seen as a dictionary.
  // Tests can put text that is no number straight into either map.
  std::map<std::string, std::map<std::string, std::string>, std::less<>> dictionaries;

  std::optional<std::string> string_value(std::string_view key) const override {
    const auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::optional<double> number_value(std::string_view key) const override {
    const auto it = values.find(key);
    return it == values.end() ? std::nullopt : number(it->second);
  }
  std::map<std::string, double> number_dictionary(std::string_view key) const override {
    std::map<std::string, double> result;
    const auto it = dictionaries.find(key);
    if (it == dictionaries.end()) return result;
    for (const auto& [member, text] : it->second) {
      // A member whose text is no number is left out and the others are kept: {"a": "1.5", "b":
      // "x"} gives only a = 1.5.
      if (const auto value = number(text)) result[member] = *value;
    }
    return result;
  }
  void set_string(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
  }
  void set_number(std::string_view key, double value) override {
    // Text from std::to_string has six decimals, so 0.1234567 is read back as 0.123457.
    values[std::string(key)] = std::to_string(value);
  }
  void set_number_dictionary(std::string_view key,
                             const std::map<std::string, double>& members) override {
    auto& dictionary = dictionaries[std::string(key)];
    // The new members replace the old ones and are not merged with them.
    dictionary.clear();
    for (const auto& [member, value] : members) dictionary[member] = std::to_string(value);
  }

 private:
  static std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one finite number: "12px" stops at the p, an empty text fails to
    // parse, and "inf" parses but is refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    return value;
  }
};

}  // namespace craftdeck::testing

#endif  // DESKTOP_TESTS_MEMORY_USER_DEFAULTS_H_
