// Paths below the user's home directory that the program, the page and the backend use.
// Nothing here touches the disk. Safe from any thread.
#ifndef DESKTOP_CORE_USER_PATHS_H_
#define DESKTOP_CORE_USER_PATHS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace craftdeck {

// $HOME when set and not empty, otherwise the password entry's directory.
[[nodiscard]] std::string home_directory();

// "<home>/.quarnsh-cd": holds the log file; the backend's configuration home.
[[nodiscard]] std::string program_data_directory();

class Common {
 public:
  Common() = delete;
  // "<home>/.quarnsh-cd/.quarnsh-cd/<components...>". The doubled directory is intended:
  // these paths lie one level below the backend's configuration home.
  [[nodiscard]] static std::string getUserConfigPath(
      std::initializer_list<std::string_view> components);
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_USER_PATHS_H_
