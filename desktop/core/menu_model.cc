/*
 * Derives the About, Hide and Quit titles from a single name chosen by the mode, so they cannot
 * disagree, and hides Preferences in migration mode.
 */
#include "desktop/core/menu_model.h"

namespace craftdeck {

Menu_model menu_model(bool isMigrationAssistant) {
  const std::string name = isMigrationAssistant ? kMigrationAssistantName : kApplicationName;
  return Menu_model{.application = name,
                    .about = "About " + name,
                    .preferences = "Preferences\u2026",
                    .hide = "Hide " + name,
                    .quit = "Quit " + name,
                    .preferences_visible = !isMigrationAssistant};
}

}  // namespace craftdeck
