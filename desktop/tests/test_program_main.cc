// Entry point of the test build of the program: the same application, with alerts
// recorded instead of shown and the first shown page reported to files.
//
//   QUARNSHCD_TEST_ALERT_FILE     each alert is appended as one JSON line
//                                 {"title","message","button"}; the alert returns at once
//   QUARNSHCD_TEST_SNAPSHOT_FILE  the web view's picture when the page was first shown
//                                 (binary PPM), and beside it "<file>.json" with the
//                                 spinner's state
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "desktop/core/app_message.h"
#include "desktop/platform/app_delegate.h"

namespace {

class File_alert_presenter : public craftdeck::Alert_presenter {
 public:
  explicit File_alert_presenter(std::string path) : path_(std::move(path)) {}
  void present(const craftdeck::Alert& alert) override {
    rapidjson::Document record(rapidjson::kObjectType);
    auto& allocator = record.GetAllocator();
    record.AddMember("title", rapidjson::Value(alert.title.c_str(), allocator), allocator);
    record.AddMember("message", rapidjson::Value(alert.message.c_str(), allocator), allocator);
    record.AddMember("button", rapidjson::Value(alert.button.c_str(), allocator), allocator);
    std::ofstream(path_, std::ios::app) << craftdeck::json_text(record).value_or("{}") << "\n";
  }

 private:
  std::string path_;
};

class Snapshot_writer : public craftdeck::Page_shown_observer {
 public:
  explicit Snapshot_writer(std::string path) : path_(std::move(path)) {}
  void page_shown(const craftdeck::Page_view_report& report) override {
    {
      std::ofstream image(path_ + ".tmp", std::ios::binary);
      image << "P6\n" << report.width << " " << report.height << "\n255\n";
      image.write(reinterpret_cast<const char*>(report.rgb.data()),
                  static_cast<std::streamsize>(report.rgb.size()));
      std::ofstream(path_ + ".json")
          << "{\"spinner_visible\":" << (report.spinner_visible ? "true" : "false")
          << ",\"spinner_active\":" << (report.spinner_active ? "true" : "false") << "}\n";
    }
    std::rename((path_ + ".tmp").c_str(), path_.c_str());
  }

 private:
  std::string path_;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string alert_file = environment("QUARNSHCD_TEST_ALERT_FILE");
  const std::string snapshot_file = environment("QUARNSHCD_TEST_SNAPSHOT_FILE");
  File_alert_presenter alerts(alert_file.empty() ? "/dev/null" : alert_file);
  Snapshot_writer snapshots(snapshot_file);
  craftdeck::AppDelegate::Options options;
  options.alerts = &alerts;
  if (!snapshot_file.empty()) options.observer = &snapshots;
  craftdeck::AppDelegate app(std::vector<std::string>(argv, argv + argc), options);
  return app.run();
}
