// User defaults in a GKeyFile: plain keys in the group "defaults", the dictionary
// "windowFrame" in a group of its own. Every change is written to the file at once
// (atomically). Main thread only.
#ifndef DESKTOP_PLATFORM_KEY_FILE_DEFAULTS_H_
#define DESKTOP_PLATFORM_KEY_FILE_DEFAULTS_H_

#include <string>

#include "desktop/core/user_defaults.h"

typedef struct _GKeyFile GKeyFile;

namespace craftdeck {

class Key_file_defaults : public User_defaults {
 public:
  // Reads `path` when it exists; a file that does not parse counts as empty.
  explicit Key_file_defaults(std::string path);
  ~Key_file_defaults() override;
  Key_file_defaults(const Key_file_defaults&) = delete;
  Key_file_defaults& operator=(const Key_file_defaults&) = delete;

  // "$XDG_CONFIG_HOME/quarn-shell-craftdeck/defaults.ini".
  [[nodiscard]] static std::string default_path();
  [[nodiscard]] const std::string& path() const { return path_; }

  std::optional<std::string> string_value(std::string_view key) const override;
  std::optional<double> number_value(std::string_view key) const override;
  std::map<std::string, double> number_dictionary(std::string_view key) const override;
  void set_string(std::string_view key, std::string_view value) override;
  void set_number(std::string_view key, double value) override;
  void set_number_dictionary(std::string_view key,
                             const std::map<std::string, double>& members) override;

 private:
  void save();

  std::string path_;
  GKeyFile* file_;
};

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_KEY_FILE_DEFAULTS_H_
