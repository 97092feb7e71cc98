// Titles and visibility of the menu items that change in migration mode.
#ifndef DESKTOP_CORE_MENU_MODEL_H_
#define DESKTOP_CORE_MENU_MODEL_H_

#include <string>

namespace craftdeck {

struct Menu_model {
  std::string application;  // the application menu's title
  std::string about;
  std::string preferences;
  std::string hide;
  std::string quit;
  bool preferences_visible = true;
};

inline constexpr const char* kApplicationName = "Quarn Shell Craftdeck";
inline constexpr const char* kMigrationAssistantName = "Quarn Fernmoor Migration Assistant";

[[nodiscard]] Menu_model menu_model(bool isMigrationAssistant);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_MENU_MODEL_H_
