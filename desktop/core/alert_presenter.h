// Alerts shown to the user: the fatal one that ends the program, and error dialogs that
// let it go on. The toolkit layer shows them as modal dialogs; the test build records them.
#ifndef DESKTOP_CORE_ALERT_PRESENTER_H_
#define DESKTOP_CORE_ALERT_PRESENTER_H_

#include <string>

namespace craftdeck {

struct Alert {
  std::string title;    // the message text, "Error"
  std::string message;  // the informative text below it
  std::string button;   // the one button
  bool critical = false;

  // The alert before the program ends: "Error", `message`, one button "Quit".
  [[nodiscard]] static Alert fatal(std::string message) {
    return Alert{"Error", std::move(message), "Quit", true};
  }
  // An error the program survives: "Error", `message`, one button "OK".
  [[nodiscard]] static Alert error(std::string message) {
    return Alert{"Error", std::move(message), "OK", false};
  }
};

class Alert_presenter {
 public:
  virtual ~Alert_presenter() = default;
  // Shows `alert` and returns when the user has pressed its button.
  virtual void present(const Alert& alert) = 0;
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_ALERT_PRESENTER_H_
