// The program's one application delegate over GTK 3 and WebKitGTK: the main window with its
// web view, spinner and menus, the start-up and quit sequences, the page load and the
// page's messages. Everything here runs on the main thread.
#ifndef DESKTOP_PLATFORM_APP_DELEGATE_H_
#define DESKTOP_PLATFORM_APP_DELEGATE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/alert_presenter.h"
#include "desktop/core/message_dispatch.h"
#include "desktop/core/notebook_saver.h"
#include "desktop/core/page_url.h"
#include "desktop/core/shell_launcher.h"
#include "desktop/core/trust_decision.h"
#include "desktop/platform/glib_process.h"
#include "desktop/platform/gtk_alert_presenter.h"
#include "desktop/platform/gtk_panel_provider.h"
#include "desktop/platform/key_file_defaults.h"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkCssProvider GtkCssProvider;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitFileChooserRequest WebKitFileChooserRequest;

namespace craftdeck {

class DragTargetWebView;

// What the web view showed when the first load finished (the test build looks at it).
struct Page_view_report {
  bool spinner_visible = true;
  bool spinner_active = true;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height pixels, 3 bytes each
};

class Page_shown_observer {
 public:
  virtual ~Page_shown_observer() = default;
  virtual void page_shown(const Page_view_report& report) = 0;
};

class AppDelegate final : public Page_message_actions {
 public:
  struct Options {
    Alert_presenter* alerts = nullptr;  // null: modal GTK dialogs
    Page_shown_observer* observer = nullptr;
  };

  AppDelegate(std::vector<std::string> arguments, Options options);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // Runs the application until it quits; the result is the process exit status (1 after
  // the fatal alert).
  [[nodiscard]] int run();

  // Shows the fatal alert, runs the quit sequence and ends the program with status 1.
  void showErrorAndExit(const std::string& message);

  // Page_message_actions: what page messages do.
  void log(LogEvent level, std::string_view message) override;
  void store_default(std::string_view key, std::string_view value) override;
  void set_window_background(const Rgb& color) override;
  void sendAppMessage(std::string_view command, const rapidjson::Value& data) override;
  void close_main_window() override;
  void editorSaveNotebook(const rapidjson::Value& request) override;

 private:
  friend class App_callbacks;
  friend class Page_callbacks;

  // Start-up and quit.
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  void applicationWillTerminate();
  void build_window();
  void apply_menu_titles();
  void restore_window_frame();
  void quit_now();

  // Menu actions.
  void showAboutBox();
  void showPreferences();
  void zoomIn();
  void zoomOut();
  void actualSize();

  // The page (app_delegate_page.cc).
  void finishAppLaunchAndLoad(const Url& link, Page_source source);
  void load_target();
  void on_load_started();
  void on_load_finished();
  void on_load_failed(const std::string& description);
  bool on_tls_failure(const std::string& failing_uri, GTlsCertificate* certificate,
                      unsigned errors);
  bool on_authenticate(WebKitAuthenticationRequest* request);
  bool on_decide_policy(WebKitPolicyDecision* decision, int type);
  void on_script_message(JSCValue* body);
  bool on_file_chooser(WebKitFileChooserRequest* request);
  void report_page_shown();
  [[nodiscard]] bool listener_is_backends(std::uint16_t port) const;

  std::vector<std::string> arguments_;
  Options options_;
  Gtk_alert_presenter gtk_alerts_;
  Alert_presenter& alerts_;
  Key_file_defaults defaults_;
  Gsubprocess_spawner spawner_;
  Glib_main_dispatcher main_thread_;
  Shell_launcher shellProcess_;

  GtkApplication* application_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitWebView* browser_ = nullptr;
  GtkWidget* background_ = nullptr;
  GtkWidget* progressIndicator_ = nullptr;
  GtkWidget* applicationMenu_ = nullptr;
  GtkWidget* preferencesMenuItem_ = nullptr;
  GtkWidget* aboutMenuItem_ = nullptr;
  GtkWidget* hideMenuItem_ = nullptr;
  GtkWidget* quitMenuItem_ = nullptr;
  GtkCssProvider* window_style_ = nullptr;
  GtkCssProvider* background_style_ = nullptr;
  Gtk_panel_provider panels_;
  Notebook_saver saver_;
  std::unique_ptr<DragTargetWebView> drag_target_;

  bool isMigrationAssistant_ = false;
  std::map<std::string, std::string> commandLineArguments_;
  Trust_context trust_;                                  // holds targetUrl
  std::vector<GTlsCertificate*> accepted_certificates_;  // owned references
  unsigned load_timeout_source_ = 0;
  bool load_failed_ = false;
  bool load_timed_out_ = false;
  bool page_shown_ = false;
  bool terminated_ = false;
  int exit_status_ = 0;
  // Lets callbacks queued on the main loop find out that this object is gone.
  std::shared_ptr<AppDelegate*> self_;
};

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_APP_DELEGATE_H_
