// File panels: the save panel for notebooks and the open panel behind the page's file
// inputs. Both are shown without blocking; their completions run later on the main thread.
#ifndef DESKTOP_CORE_PANEL_PROVIDER_H_
#define DESKTOP_CORE_PANEL_PROVIDER_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace craftdeck {

struct Save_panel_config {
  std::string title;
  std::string initial_name;  // without the extension
  std::string extension;     // the only allowed one, appended to a name without it
  bool can_create_directories = false;
  bool confirms_overwrite = false;
};

struct Open_panel_config {
  bool allows_multiple_selection = false;
  bool can_choose_directories = false;
  bool can_choose_files = true;
  bool resolves_aliases = true;  // chosen links are given as their targets
};

class Panel_provider {
 public:
  virtual ~Panel_provider() = default;
  // `completion` gets the chosen path, or nothing when the user cancelled.
  virtual void show_save_panel(const Save_panel_config& config,
                               std::function<void(std::optional<std::string>)> completion) = 0;
  // `completion` gets the chosen paths, or nothing when the user cancelled.
  virtual void show_open_panel(
      const Open_panel_config& config,
      std::function<void(std::optional<std::vector<std::string>>)> completion) = 0;
};

// The save panel for notebooks: "Save Quarn Notebook", "Untitled", "quarn-notebook".
[[nodiscard]] Save_panel_config notebook_save_panel_config();

// The open panel for a file input with the page's two flags.
[[nodiscard]] Open_panel_config open_panel_config(bool allows_multiple_selection,
                                                  bool allows_directories);

// `path` with "." + `extension` appended unless it already ends so.
[[nodiscard]] std::string with_extension(const std::string& path, const std::string& extension);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_PANEL_PROVIDER_H_
