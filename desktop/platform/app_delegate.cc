/*
 * Runs the GTK application around one window that shows a web page. The startup signal builds the
 * window and restores colours, frame and zoom from defaults_; activate then shows it and picks the
 * page: an override URL, a debug backend, or a backend launched by shellProcess_, whose result
 * arrives later in a callback. Every way out passes through applicationWillTerminate, which must
 * run while the window still exists, because it stores the frame and zoom. The flag terminated_
 * makes that sequence run once and stops a late launch result from acting.
 */
#include "desktop/platform/app_delegate.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdlib>

#include "desktop/core/color.h"
#include "desktop/core/command_line.h"
#include "desktop/core/debug_token.h"
#include "desktop/core/logger.h"
#include "desktop/core/menu_model.h"
#include "desktop/core/shell_command.h"
#include "desktop/core/window_state.h"
#include "desktop/platform/drag_target_web_view.h"

namespace craftdeck {

// GTK signal trampolines: C callbacks that find the AppDelegate again.
class App_callbacks {
 public:
  static void startup(GApplication*, gpointer self) {
    static_cast<AppDelegate*>(self)->applicationWillFinishLaunching();
  }
  static void activate(GApplication*, gpointer self) {
    static_cast<AppDelegate*>(self)->applicationDidFinishLaunching();
  }
  static void shutdown(GApplication*, gpointer self) {
    // Also for ends that bypass the window (the quit sequence ran already otherwise).
    static_cast<AppDelegate*>(self)->applicationWillTerminate();
  }
  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    // Closing the main window quits the program; the state is read while it exists.
    static_cast<AppDelegate*>(self)->applicationWillTerminate();
    // FALSE lets GTK go on and destroy the window, which leads to window_destroyed.
    return FALSE;
  }
  // Clears both pointers together, since the web view goes with its window. The null tests in
  // quit_now, close_main_window, applicationWillTerminate and the zoom methods rely on this.
  static void window_destroyed(GtkWidget*, gpointer self) {
    static_cast<AppDelegate*>(self)->window_ = nullptr;
    static_cast<AppDelegate*>(self)->browser_ = nullptr;
  }
  // GLib calls this from the main loop and not inside the signal handler, so GTK calls are allowed
  // here.
  static gboolean quit_signal(gpointer self) {
    static_cast<AppDelegate*>(self)->quit_now();
    // Keeps the source installed, so that its id is still valid when run() removes it.
    return G_SOURCE_CONTINUE;
  }
  static void about(GtkMenuItem*, gpointer self) {
    static_cast<AppDelegate*>(self)->showAboutBox();
  }
  static void preferences(GtkMenuItem*, gpointer self) {
    static_cast<AppDelegate*>(self)->showPreferences();
  }
  static void hide(GtkMenuItem*, gpointer self) {
    gtk_window_iconify(static_cast<AppDelegate*>(self)->window_);
  }
  static void quit(GtkMenuItem*, gpointer self) { static_cast<AppDelegate*>(self)->quit_now(); }
  static void zoom_in(GtkMenuItem*, gpointer self) { static_cast<AppDelegate*>(self)->zoomIn(); }
  static void zoom_out(GtkMenuItem*, gpointer self) { static_cast<AppDelegate*>(self)->zoomOut(); }
  static void actual_size(GtkMenuItem*, gpointer self) {
    static_cast<AppDelegate*>(self)->actualSize();
  }
};

namespace {

// Gives a number from 0 to 2^32-1 for a monitor. It is stored as the last screen id and compared
// at the next start, so a change to the key's parts or their order makes stored ids stop matching.
// The index tells two monitors of the same make and model apart, but it also means that a changed
// monitor order changes the number.
std::int64_t screen_number(GdkDisplay* display, GdkMonitor* monitor) {
  // GDK has no stable numeric screen id: hash what identifies the monitor (FNV-1a).
  int index = 0;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) index = i;
  }
  const char* manufacturer = gdk_monitor_get_manufacturer(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // The line breaks keep the parts apart: "AB" with "C" and "A" with "BC" give different keys. GDK
  // may report no manufacturer or model, which counts as empty text.
  const std::string key = std::string(manufacturer != nullptr ? manufacturer : "") + '\n' +
                          (model != nullptr ? model : "") + '\n' + std::to_string(index);
  std::uint32_t hash = 2166136261u;
  // The unsigned product wraps modulo 2^32, as this hash requires.
  for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
  return hash;
}

Rect rect_of(const GdkRectangle& r) {
  return Rect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

// Appends an item that calls `action` with `self`. The menu owns the item, so the returned pointer
// is borrowed. A shortcut is added only when both a group and a key are given; it uses Ctrl unless
// `modifiers` says otherwise.
GtkWidget* menu_item(GtkWidget* menu, const char* label, GCallback action, gpointer self,
                     GtkAccelGroup* accelerators = nullptr, guint key = 0,
                     GdkModifierType modifiers = GDK_CONTROL_MASK) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  g_signal_connect(item, "activate", action, self);
  if (accelerators != nullptr && key != 0) {
    gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
  }
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

// Loading replaces whatever the provider held before, so a later call swaps a colour instead of
// adding a rule. The length -1 means that the text ends at its NUL, and the null error pointer
// means that parse errors are not reported here.
void set_css(GtkCssProvider* provider, const std::string& css) {
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

}  // namespace

// An alerts object in `options` takes the place of gtk_alerts_, for fatal errors and for saver_
// alike. self_ is a shared cell that holds this object's address: a callback that may run late
// keeps a weak pointer to the cell instead of a bare `this`.
AppDelegate::AppDelegate(std::vector<std::string> arguments, Options options)
    : arguments_(std::move(arguments)),
      options_(options),
      alerts_(options.alerts != nullptr ? *options.alerts : gtk_alerts_),
      defaults_(Key_file_defaults::default_path()),
      shellProcess_(spawner_, main_thread_, Shell_launcher::Options{}),
      saver_(panels_, alerts_,
             [this](std::string_view command, const rapidjson::Value& data) {
               sendAppMessage(command, data);
             }),
      self_(std::make_shared<AppDelegate*>(this)) {}

// Empties the shared cell first, so that a callback which still reaches it finds null. The other
// members are tested because run() and build_window() create them, and either may not have run.
AppDelegate::~AppDelegate() {
  *self_ = nullptr;
  for (GTlsCertificate* certificate : accepted_certificates_) g_object_unref(certificate);
  if (window_style_ != nullptr) g_object_unref(window_style_);
  if (background_style_ != nullptr) g_object_unref(background_style_);
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (application_ != nullptr) g_object_unref(application_);
}

int AppDelegate::run() {
  // No application id: nothing is registered on a message bus, and every start is a new
  // instance with its own backend.
  application_ = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application_, "startup", G_CALLBACK(App_callbacks::startup), this);
  g_signal_connect(application_, "activate", G_CALLBACK(App_callbacks::activate), this);
  g_signal_connect(application_, "shutdown", G_CALLBACK(App_callbacks::shutdown), this);
  const guint term = g_unix_signal_add(SIGTERM, App_callbacks::quit_signal, this);
  const guint interrupt = g_unix_signal_add(SIGINT, App_callbacks::quit_signal, this);
  // Our own arguments never reach GTK, which would take "--display" and the like for itself.
  char* program[] = {
      arguments_.empty() ? const_cast<char*>("Quarn_Shell_Craftdeck") : arguments_[0].data(),
      nullptr};
  // Blocks for the whole session: the startup, activate and shutdown handlers run inside this
  // call. The argument count of 1 matches the program name alone.
  const int status = g_application_run(G_APPLICATION(application_), 1, program);
  g_source_remove(term);
  g_source_remove(interrupt);
  Logger::flush();
  // The 1 set by showErrorAndExit wins over GTK's own status.
  return exit_status_ != 0 ? exit_status_ : status;
}

// Creates the window, styles, menus and web view without showing them. It runs once, before
// anything that uses window_, browser_, the style providers or the menu items.
void AppDelegate::build_window() {
  window_ = GTK_WINDOW(gtk_application_window_new(application_));
  gtk_window_set_title(window_, kApplicationName);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), "quarn-main");
  g_signal_connect(window_, "delete-event", G_CALLBACK(App_callbacks::delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(App_callbacks::window_destroyed), this);
  gtk_alerts_.set_parent(window_);
  panels_.set_parent(window_);

  window_style_ = gtk_css_provider_new();
  background_style_ = gtk_css_provider_new();
  GtkCssProvider* spinner_style = gtk_css_provider_new();
  set_css(spinner_style,
          "spinner.quarn-light { color: #f2f2f2; } spinner.quarn-dark { color: #3a3a3a; }");
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  // The providers apply to the whole screen, so the rules select by the quarn- classes to reach
  // just the intended widgets. The window and background providers stay empty until a colour is
  // known.
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(spinner_style),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(window_style_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(background_style_),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen keeps its own reference. The other two providers are kept as members because their
  // rules are loaded later, and the destructor releases them.
  g_object_unref(spinner_style);

  GtkAccelGroup* accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accelerators);
  GtkWidget* bar = gtk_menu_bar_new();
  // The arguments are not parsed yet, so these are the ordinary titles; apply_menu_titles sets the
  // final ones.
  const Menu_model titles = menu_model(false);
  applicationMenu_ = gtk_menu_item_new_with_label(titles.application.c_str());
  GtkWidget* app_menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(applicationMenu_), app_menu);
  aboutMenuItem_ =
      menu_item(app_menu, titles.about.c_str(), G_CALLBACK(App_callbacks::about), this);
  preferencesMenuItem_ =
      menu_item(app_menu, titles.preferences.c_str(), G_CALLBACK(App_callbacks::preferences), this,
                accelerators, GDK_KEY_comma);
  gtk_menu_shell_append(GTK_MENU_SHELL(app_menu), gtk_separator_menu_item_new());
  hideMenuItem_ = menu_item(app_menu, titles.hide.c_str(), G_CALLBACK(App_callbacks::hide), this,
                            accelerators, GDK_KEY_h);
  quitMenuItem_ = menu_item(app_menu, titles.quit.c_str(), G_CALLBACK(App_callbacks::quit), this,
                            accelerators, GDK_KEY_q);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), applicationMenu_);
  GtkWidget* view_item = gtk_menu_item_new_with_label("View");
  GtkWidget* view_menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(view_item), view_menu);
  menu_item(view_menu, "Actual Size", G_CALLBACK(App_callbacks::actual_size), this, accelerators,
            GDK_KEY_0);
  menu_item(view_menu, "Zoom In", G_CALLBACK(App_callbacks::zoom_in), this, accelerators,
            GDK_KEY_equal);
  menu_item(view_menu, "Zoom Out", G_CALLBACK(App_callbacks::zoom_out), this, accelerators,
            GDK_KEY_minus);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), view_item);
  // The window holds its own reference to the group, so the shortcuts go on working.
  g_object_unref(accelerators);

  // Every run starts without stored website data: the context keeps nothing on disk.
  web_context_ = webkit_web_context_new_ephemeral();
  browser_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(web_context_));
  drag_target_ = std::make_unique<DragTargetWebView>(browser_);
  WebKitSettings* settings = webkit_web_view_get_settings(browser_);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  background_ = gtk_event_box_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(background_), "quarn-background");
  progressIndicator_ = gtk_spinner_new();
  gtk_widget_set_size_request(progressIndicator_, 32, 32);
  gtk_widget_set_halign(progressIndicator_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(progressIndicator_, GTK_ALIGN_CENTER);

  // The web view stays mapped under the background box until the page is shown, so that it
  // renders at full speed.
  GtkWidget* overlay = gtk_overlay_new();
  // The first child lies at the bottom and later overlays are drawn above it: web view, then
  // background box, then spinner.
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(browser_));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), background_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), progressIndicator_);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The menu bar keeps its natural height and the overlay takes all remaining space.
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
}

// Collects the monitors in the form initial_window_frame expects, with full area and work area,
// then applies its answer. Without a display the list is empty and there is no main area, so that
// function has to choose with neither.
void AppDelegate::restore_window_frame() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Screen> screens;
  std::optional<Rect> main_visible;
  GdkMonitor* primary = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry;
    GdkRectangle workarea;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &workarea);
    screens.push_back(
        Screen{screen_number(display, monitor), rect_of(geometry), rect_of(workarea)});
    // The main area is the primary monitor's work area, or that of monitor 0 when GDK reports no
    // primary one.
    if (monitor == primary || (primary == nullptr && i == 0)) main_visible = rect_of(workarea);
  }
  const Rect frame = initial_window_frame(defaults_, screens, main_visible);
  gtk_window_move(window_, static_cast<int>(std::lround(frame.x)),
                  static_cast<int>(std::lround(frame.y)));
  // GTK requires sizes above zero: a stored width of 0.4 rounds to 0 and becomes 1.
  gtk_window_resize(window_, std::max(1, static_cast<int>(std::lround(frame.width))),
                    std::max(1, static_cast<int>(std::lround(frame.height))));
}

// Handles the startup signal, which comes before activate. build_window must be first, as each
// later step works on its widgets. The colour, zoom and theme are optional, and an absent value
// leaves the widget's default in place.
void AppDelegate::applicationWillFinishLaunching() {
  build_window();
  if (const std::optional<std::string> background = defaults_.string_value(kThemeBackgroundKey)) {
    // The same colour goes to the window and to the box that covers the web view, so the two match
    // while the page loads.
    const std::string color = css_color(color_from_hex(*background));
    set_css(window_style_, "window.quarn-main { background-color: " + color + "; }");
    set_css(background_style_, ".quarn-background { background-color: " + color + "; }");
    // The web view shows the window colour until the page draws.
    GdkRGBA rgba;
    if (gdk_rgba_parse(&rgba, color.c_str())) webkit_web_view_set_background_color(browser_, &rgba);
  }
  restore_window_frame();
  if (const std::optional<double> zoom = stored_magnification(defaults_)) {
    webkit_web_view_set_zoom_level(browser_, *zoom);
  }
  if (const std::optional<std::string> theme = defaults_.string_value(kThemeTypeKey)) {
    // A dark page gets the light spinner, any other the dark one.
    gtk_style_context_add_class(gtk_widget_get_style_context(progressIndicator_),
                                *theme == "dark" ? "quarn-light" : "quarn-dark");
  }
  gtk_spinner_start(GTK_SPINNER(progressIndicator_));
}

// Shows the window, then decides where the page comes from. The override URL is tested first and
// skips launchShell, even when the debug key is held. Otherwise launchShell is called with either
// the fresh random token or, in debug mode, the token from the settings.
void AppDelegate::applicationDidFinishLaunching() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  drag_target_->appDelegate = this;
  std::string token = random_uuid_text();
  GdkDisplay* display = gdk_display_get_default();
  // Debug mode is chosen by holding the Mod1 key, normally Alt, at this moment of the start.
  const bool debug =
      display != nullptr &&
      (gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)) & GDK_MOD1_MASK) != 0;
  const Command_line command_line = handleCommandLineArguments(arguments_);
  commandLineArguments_ = command_line.commandLineArguments;
  isMigrationAssistant_ = command_line.isMigrationAssistant;
  // Must follow gtk_widget_show_all above, which would show a hidden Preferences item again.
  apply_menu_titles();

  if (const char* override_url = std::getenv("QUARNSHCD_OVERRIDE_URL")) {
    const std::optional<Url> link = parse_url(override_url);
    if (!link) {
      showErrorAndExit(std::string("Invalid QUARNSHCD_OVERRIDE_URL: ") + override_url);
      return;
    }
    finishAppLaunchAndLoad(*link, Page_source::override_url);
    return;
  }
  if (debug) {
    const std::optional<std::string> setting = debug_token(defaults_);
    if (!setting) {
      showErrorAndExit(debug_token_error(defaults_.path()));
      return;
    }
    token = *setting;
    Logger::write(LogEvent::info, "Debug mode: using the shell backend on port 3001");
  }
  std::weak_ptr<AppDelegate*> weak = self_;
  // Set before the launch, because the callback reads it back when it loads the page.
  trust_.source = debug ? Page_source::debug_backend : Page_source::backend;
  // The token is captured by value, since this function has returned by the time a later result
  // arrives. The result holds either the port, from which the page URL is built, or an error whose
  // message ends the program.
  shellProcess_.launchShell(debug, token, [weak, token](const Launch_result& result) {
    const std::shared_ptr<AppDelegate*> self = weak.lock();
    if (!self || *self == nullptr) return;
    AppDelegate& app = **self;
    // A result queued just before the window closed: neither a load nor an alert may follow
    // the quit sequence.
    if (app.terminated_) return;
    if (const auto* port = std::get_if<std::uint16_t>(&result)) {
      const std::optional<Url> link =
          parse_url(page_url_for_backend(*port, token, app.isMigrationAssistant_));
      app.finishAppLaunchAndLoad(*link, app.trust_.source);
    } else {
      app.showErrorAndExit(std::get<ShellLaunchError>(result).message);
    }
  });
}

// Replaces the labels from build_window once the arguments are known. Only the migration assistant
// also changes the window title and application name; otherwise kApplicationName stays as the
// title.
void AppDelegate::apply_menu_titles() {
  const Menu_model titles = menu_model(isMigrationAssistant_);
  gtk_menu_item_set_label(GTK_MENU_ITEM(applicationMenu_), titles.application.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(aboutMenuItem_), titles.about.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(hideMenuItem_), titles.hide.c_str());
  gtk_menu_item_set_label(GTK_MENU_ITEM(quitMenuItem_), titles.quit.c_str());
  gtk_widget_set_visible(preferencesMenuItem_, titles.preferences_visible);
  if (isMigrationAssistant_) {
    gtk_window_set_title(window_, titles.application.c_str());
    g_set_application_name(titles.application.c_str());
  }
}

// The quit sequence: store the window state, stop the backend, flush the log. It is reached from
// delete_event, quit_now and the shutdown signal, often by two of them in one exit, so the flag is
// set before any work and later calls return at once.
void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  if (window_ != nullptr) {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    std::optional<std::int64_t> screen;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkDisplay* display = gdk_display_get_default();
    // A window that was never realized has no GdkWindow. The screen then stays empty, and
    // store_window_state keeps the old id.
    if (surface != nullptr && display != nullptr) {
      if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, surface)) {
        screen = screen_number(display, monitor);
      }
    }
    // browser_ is valid here because it is cleared together with window_, which was tested above.
    store_window_state(defaults_, Rect{double(x), double(y), double(width), double(height)}, screen,
                       webkit_web_view_get_zoom_level(browser_));
  }
  // The program does not wait for the backend to exit.
  shellProcess_.terminate();
  Logger::flush();
}

// Used by the Quit item, the signals and fatal errors. Destroying a widget directly emits no
// delete-event, so the state has to be stored explicitly first. A repeated call finds terminated_
// set and the window gone, and does nothing.
void AppDelegate::quit_now() {
  applicationWillTerminate();
  // The last window: the application quits once it is gone.
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Logs and shows the message, then ends the program with status 1. The alert precedes quit_now,
// which destroys the window that gtk_alerts_ has as its parent.
void AppDelegate::showErrorAndExit(const std::string& message) {
  Logger::write(LogEvent::error, message);
  alerts_.present(Alert::fatal(message));
  // A fatal end is a failure for whoever started the program.
  exit_status_ = 1;
  quit_now();
  // Ends the main loop explicitly; the shutdown handler that follows returns early because
  // terminated_ is already set.
  if (application_ != nullptr) g_application_quit(G_APPLICATION(application_));
}

// The page is asked to show the box. A default-constructed Value is JSON null, so the message
// carries no data.
void AppDelegate::showAboutBox() { sendAppMessage("showAbout", rapidjson::Value()); }
void AppDelegate::showPreferences() { sendAppMessage("showPreferences", rapidjson::Value()); }

void AppDelegate::zoomIn() {
  if (browser_ == nullptr) return;
  // Steps from the view's current zoom, so 1.0 becomes 1.1; the new level is stored only at quit.
  webkit_web_view_set_zoom_level(browser_, zoomed_in(webkit_web_view_get_zoom_level(browser_)));
}
void AppDelegate::zoomOut() {
  if (browser_ == nullptr) return;
  // zoomed_out stops at kMinimumZoom, so repeated use ends at 0.1.
  webkit_web_view_set_zoom_level(browser_, zoomed_out(webkit_web_view_get_zoom_level(browser_)));
}
void AppDelegate::actualSize() {
  if (browser_ != nullptr) webkit_web_view_set_zoom_level(browser_, 1.0);
}

// Page_message_actions.
void AppDelegate::log(LogEvent level, std::string_view message) { Logger::write(level, message); }

void AppDelegate::store_default(std::string_view key, std::string_view value) {
  defaults_.set_string(key, value);
}

// Recolours a running window by replacing the rule in window_style_; background_style_ is left
// alone.
void AppDelegate::set_window_background(const Rgb& color) {
  // The background box keeps its colour until the next start.
  set_css(window_style_, "window.quarn-main { background-color: " + css_color(color) + "; }");
}

void AppDelegate::editorSaveNotebook(const rapidjson::Value& request) {
  saver_.editorSaveNotebook(request);
}

void AppDelegate::close_main_window() {
  // Acts like the title bar's close button: delete-event follows, and its handler stores the state
  // before the window goes. Destroying the window here would skip that handler.
  if (window_ != nullptr) gtk_window_close(window_);
}

}  // namespace craftdeck
