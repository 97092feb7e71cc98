// The save and open panels as GTK file choosers, shown without blocking.
#ifndef DESKTOP_PLATFORM_GTK_PANEL_PROVIDER_H_
#define DESKTOP_PLATFORM_GTK_PANEL_PROVIDER_H_

#include "desktop/core/panel_provider.h"

typedef struct _GtkWindow GtkWindow;

namespace craftdeck {

class Gtk_panel_provider : public Panel_provider {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  void show_save_panel(const Save_panel_config& config,
                       std::function<void(std::optional<std::string>)> completion) override;
  void show_open_panel(
      const Open_panel_config& config,
      std::function<void(std::optional<std::vector<std::string>>)> completion) override;

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_GTK_PANEL_PROVIDER_H_
