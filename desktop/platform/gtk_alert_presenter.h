// Alerts as modal GTK message dialogs over the main window.
#ifndef DESKTOP_PLATFORM_GTK_ALERT_PRESENTER_H_
#define DESKTOP_PLATFORM_GTK_ALERT_PRESENTER_H_

#include "desktop/core/alert_presenter.h"

typedef struct _GtkWindow GtkWindow;

namespace craftdeck {

class Gtk_alert_presenter : public Alert_presenter {
 public:
  // The dialog's parent; may be set later and may stay null.
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  void present(const Alert& alert) override;

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_GTK_ALERT_PRESENTER_H_
