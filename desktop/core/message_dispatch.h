// Page-to-program messages posted to "hostChannel", turned into the program's actions.
// Runs on the main thread; keeps no state between messages.
#ifndef DESKTOP_CORE_MESSAGE_DISPATCH_H_
#define DESKTOP_CORE_MESSAGE_DISPATCH_H_

#include <map>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "desktop/core/color.h"
#include "desktop/core/log_event.h"

namespace craftdeck {

// A script message body as the web view delivers it.
struct Page_message {
  enum class Kind {
    text,    // `content` is the text
    object,  // `content` is the JSON of a plain object
    other,   // arrays, numbers, null and the like
  };
  Kind kind = Kind::other;
  std::string content;
};

// What message handling may do; the toolkit layer implements it, tests record it.
class Page_message_actions {
 public:
  virtual ~Page_message_actions() = default;
  virtual void log(LogEvent level, std::string_view message) = 0;
  virtual void store_default(std::string_view key, std::string_view value) = 0;
  virtual void set_window_background(const Rgb& color) = 0;
  virtual void sendAppMessage(std::string_view command, const rapidjson::Value& data) = 0;
  virtual void close_main_window() = 0;
  virtual void editorSaveNotebook(const rapidjson::Value& request) = 0;
};

// The "logPath" and "projectsPath" object that "getApplicationData" answers with.
[[nodiscard]] rapidjson::Document application_data();

void handle_page_message(const Page_message& message,
                         const std::map<std::string, std::string>& commandLineArguments,
                         Page_message_actions& actions);

}  // namespace craftdeck

#endif  // DESKTOP_CORE_MESSAGE_DISPATCH_H_
