// The program's persisted settings: plain keys with texts or numbers, and the one dictionary
// of numbers "windowFrame". Values of the wrong kind read as absent.
#ifndef DESKTOP_CORE_USER_DEFAULTS_H_
#define DESKTOP_CORE_USER_DEFAULTS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace craftdeck {

class User_defaults {
 public:
  virtual ~User_defaults() = default;

  [[nodiscard]] virtual std::optional<std::string> string_value(std::string_view key) const = 0;
  // Absent unless the stored value reads wholly as a finite number.
  [[nodiscard]] virtual std::optional<double> number_value(std::string_view key) const = 0;
  // The numeric members of a dictionary; members that are not numbers are left out.
  [[nodiscard]] virtual std::map<std::string, double> number_dictionary(
      std::string_view key) const = 0;

  // Each change is stored at once.
  virtual void set_string(std::string_view key, std::string_view value) = 0;
  virtual void set_number(std::string_view key, double value) = 0;
  virtual void set_number_dictionary(std::string_view key,
                                     const std::map<std::string, double>& members) = 0;
};

// Keys.
inline constexpr std::string_view kWindowFrameKey = "windowFrame";
inline constexpr std::string_view kLastScreenIdKey = "lastScreenID";
inline constexpr std::string_view kBrowserMagnificationKey = "browserMagnification";
inline constexpr std::string_view kThemeTypeKey = "themeType";
inline constexpr std::string_view kThemeBackgroundKey = "themeBackground";
inline constexpr std::string_view kThemeForegroundKey = "themeForeground";
inline constexpr std::string_view kDebugTokenKey = "debugToken";

}  // namespace craftdeck

#endif  // DESKTOP_CORE_USER_DEFAULTS_H_
