// Saving the page's notebooks: to the file the page names, or to one the user picks in the
// save panel. A failed save is reported and the program goes on, so that the notebook,
// which lives only in the page, is not lost. Main thread only.
#ifndef DESKTOP_CORE_NOTEBOOK_SAVER_H_
#define DESKTOP_CORE_NOTEBOOK_SAVER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "desktop/core/alert_presenter.h"
#include "desktop/core/panel_provider.h"

namespace craftdeck {

class Notebook_saver {
 public:
  using Send = std::function<void(std::string_view command, const rapidjson::Value& data)>;

  // `send` delivers a program-to-page message.
  Notebook_saver(Panel_provider& panels, Alert_presenter& alerts, Send send);
  ~Notebook_saver();
  Notebook_saver(const Notebook_saver&) = delete;
  Notebook_saver& operator=(const Notebook_saver&) = delete;

  // The "data" object of the page message: "content" (text, required) and "fileName"
  // (text, optional).
  void editorSaveNotebook(const rapidjson::Value& request);
  // Shows the save panel; `completion` gets the chosen path (with the notebook extension)
  // or nothing. It is not called once this object is gone.
  void promptUserForFileLocation(std::function<void(std::optional<std::string>)> completion);
  // Writes atomically; answers the page with {"fileName": path}, or logs and shows an
  // error (no answer) when the write fails.
  void saveNotebookContent(const std::string& content, const std::string& path);

 private:
  Panel_provider& panels_;
  Alert_presenter& alerts_;
  Send send_;
  std::shared_ptr<Notebook_saver*> self_;  // lets panel completions see that we are gone
};

}  // namespace craftdeck

#endif  // DESKTOP_CORE_NOTEBOOK_SAVER_H_
