/*
 * Fills in the settings for the two file panels and completes a chosen path with its extension.
 */
#include "desktop/core/panel_provider.h"

namespace craftdeck {

Save_panel_config notebook_save_panel_config() {
  return Save_panel_config{.title = "Save Quarn Notebook",
                           .initial_name = "Untitled",
                           .extension = "quarn-notebook",
                           .can_create_directories = true,
                           .confirms_overwrite = true};
}

Open_panel_config open_panel_config(bool allows_multiple_selection, bool allows_directories) {
  return Open_panel_config{.allows_multiple_selection = allows_multiple_selection,
                           .can_choose_directories = allows_directories,
                           .can_choose_files = true,
                           .resolves_aliases = true};
}

std::string with_extension(const std::string& path, const std::string& extension) {
  const std::string suffix = "." + extension;
  // A path no longer than the suffix fails first, which keeps the index below from wrapping. The
  // test for / treats /tmp/.quarn-notebook as a name without an extension, so it gets a second
  // suffix.
  if (path.size() > suffix.size() && path.ends_with(suffix) &&
      path[path.size() - suffix.size() - 1] != '/') {
    return path;
  }
  return path + suffix;
}

}  // namespace craftdeck
