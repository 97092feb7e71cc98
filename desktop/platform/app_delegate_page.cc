// The AppDelegate's page side: the load, server trust, navigation limits and the message
// bridge with the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/core/app_message.h"
#include "desktop/core/listener_ownership.h"
#include "desktop/core/logger.h"
#include "desktop/core/window_state.h"
#include "desktop/platform/app_delegate.h"

namespace craftdeck {

namespace {

// Spans a whole attempt, from load_target() to on_load_finished(). A retry starts a fresh timer
// and so gets the full time again.
constexpr guint kLoadTimeoutSeconds = 60;
// The same name is spelled out as the signal detail "script-message-received::hostChannel" in
// finishAppLaunchAndLoad(). The two must change together, or page messages no longer reach
// script_message().
constexpr const char* kMessageHandler = "hostChannel";

AppDelegate* self_of(gpointer data) { return static_cast<AppDelegate*>(data); }

// The errors are a bit set, so several texts can apply; they are joined in table order. UNKNOWN_CA
// | EXPIRED gives "the certificate is not signed by a trusted authority; the certificate has
// expired". A value with none of the listed bits still yields a general sentence, so the result is
// not empty.
std::string tls_errors_text(GTlsCertificateFlags errors) {
  struct Flag {
    GTlsCertificateFlags flag;
    const char* text;
  } const flags[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "the certificate is not signed by a trusted authority"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "the certificate does not match the host"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "the certificate is not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, "the certificate has expired"},
      {G_TLS_CERTIFICATE_REVOKED, "the certificate has been revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "the certificate's algorithm is insecure"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "the certificate could not be verified"},
  };
  std::string text;
  for (const Flag& f : flags) {
    if ((errors & f.flag) == 0) continue;
    if (!text.empty()) text += "; ";
    text += f.text;
  }
  return text.empty() ? "the certificate is invalid" : text;
}

// These texts are the form in which decide_authentication_challenge() receives the scheme, so
// renaming one changes the input of that decision. Schemes not listed share "Default".
const char* method_name(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
      return "HTTPBasic";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
      return "HTTPDigest";
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM:
      return "HTMLForm";
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
      return "NTLM";
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
      return "Negotiate";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
      return "ClientCertificate";
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
      return "ServerTrust";
    default:
      return "Default";
  }
}

void write_log(const Trust_step& step) {
  for (const auto& [level, text] : step.log) Logger::write(level, text);
}

}  // namespace

// Signal trampolines of the web view.
class Page_callbacks {
 public:
  // The redirect and commit events in between are ignored; only the start and the end of a load
  // change the delegate's state.
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED) self_of(self)->on_load_started();
    if (event == WEBKIT_LOAD_FINISHED) self_of(self)->on_load_finished();
  }
  static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                              gpointer self) {
    self_of(self)->on_load_failed(error != nullptr ? error->message : "The load failed.");
    return TRUE;  // no built-in error page: the spinner keeps turning
  }
  static gboolean tls_failed(WebKitWebView*, gchar* failing_uri, GTlsCertificate* certificate,
                             GTlsCertificateFlags errors, gpointer self) {
    return self_of(self)->on_tls_failure(failing_uri, certificate, errors);
  }
  static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                               gpointer self) {
    return self_of(self)->on_authenticate(request);
  }
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer self) {
    return self_of(self)->on_decide_policy(decision, type);
  }
  // The value is borrowed from the result, which belongs to the signal emission, so
  // on_script_message() must finish with it before returning.
  static void script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer self) {
    self_of(self)->on_script_message(webkit_javascript_result_get_js_value(result));
  }
  static gboolean run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                   gpointer self) {
    return self_of(self)->on_file_chooser(request);
  }
  static gboolean load_timed_out(gpointer self) {
    AppDelegate& app = *self_of(self);
    // Returning G_SOURCE_REMOVE destroys this source. Clearing the id first keeps load_target()
    // and on_load_finished() from removing an id that no longer exists.
    app.load_timeout_source_ = 0;
    Logger::write(LogEvent::error, "The request timed out.");
    // Both flags are set before the stop, because stopping makes WebKit report the load as failed.
    // on_load_failed() then finds load_timed_out_ set and does not log the same failure a second
    // time.
    app.load_failed_ = true;
    app.load_timed_out_ = true;
    webkit_web_view_stop_loading(app.browser_);
    return G_SOURCE_REMOVE;
  }
  static gboolean retry_load(gpointer self) {
    self_of(self)->load_target();
    return G_SOURCE_REMOVE;
  }
  // The script's value is dropped and only an error is logged. The call gets no delegate pointer,
  // so it does not depend on the delegate still existing when the script ends.
  static void script_finished(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) {
      Logger::write(LogEvent::error, error->message);
      g_error_free(error);
    }
  }
  static void snapshot_taken(GObject* view, GAsyncResult* result, gpointer data);
};

// To be called once, after the web view exists: a second call would connect each handler again and
// every event would be handled twice. The message signal is connected before its handler is
// registered, so that no early message is missed. The target and its source must be in trust_
// before load_target(), which reads the address from there.
void AppDelegate::finishAppLaunchAndLoad(const Url& link, Page_source source) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(browser_);
  g_signal_connect(content, "script-message-received::hostChannel",
                   G_CALLBACK(Page_callbacks::script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  g_signal_connect(browser_, "load-changed", G_CALLBACK(Page_callbacks::load_changed), this);
  g_signal_connect(browser_, "load-failed", G_CALLBACK(Page_callbacks::load_failed), this);
  g_signal_connect(browser_, "load-failed-with-tls-errors", G_CALLBACK(Page_callbacks::tls_failed),
                   this);
  g_signal_connect(browser_, "authenticate", G_CALLBACK(Page_callbacks::authenticate), this);
  g_signal_connect(browser_, "decide-policy", G_CALLBACK(Page_callbacks::decide_policy), this);
  g_signal_connect(browser_, "run-file-chooser", G_CALLBACK(Page_callbacks::run_file_chooser),
                   this);
  trust_.targetUrl = link;
  trust_.source = source;
  load_target();
}

// Used for the first load and, through retry_load(), for the one after a certificate was accepted.
// Without a view or a target it does nothing and starts no timer. A timer left from the previous
// attempt is removed first, so that it cannot stop the new load early.
void AppDelegate::load_target() {
  if (browser_ == nullptr || !trust_.targetUrl) return;
  // WebKitGTK has no per-request time-out; the load is stopped when it takes too long.
  if (load_timeout_source_ != 0) g_source_remove(load_timeout_source_);
  load_timeout_source_ =
      g_timeout_add_seconds(kLoadTimeoutSeconds, Page_callbacks::load_timed_out, this);
  webkit_web_view_load_uri(browser_, trust_.targetUrl->text.c_str());
}

// Forgets the failure of the previous attempt; otherwise a successful retry would still be taken
// for a failed load and the page would stay hidden.
void AppDelegate::on_load_started() { load_failed_ = false; }

// Reached after successful and failed loads alike, so the timer is removed before the outcome is
// looked at.
void AppDelegate::on_load_finished() {
  if (load_timeout_source_ != 0) {
    g_source_remove(load_timeout_source_);
    load_timeout_source_ = 0;
  }
  // WebKit also reports a failed load as finished; then the spinner keeps turning.
  if (load_failed_ || page_shown_) return;
  // The page is revealed once. Later loads in the same view leave the spinner, the zoom level and
  // the observer alone.
  page_shown_ = true;
  gtk_spinner_stop(GTK_SPINNER(progressIndicator_));
  gtk_widget_hide(progressIndicator_);
  gtk_widget_hide(background_);
  // The stored zoom is applied only while the view is at its default level, so a level set before
  // the page appeared is kept.
  if (webkit_web_view_get_zoom_level(browser_) == 1.0) {
    if (const std::optional<double> zoom = stored_magnification(defaults_)) {
      webkit_web_view_set_zoom_level(browser_, *zoom);
    }
  }
  if (options_.observer != nullptr) report_page_shown();
}

void AppDelegate::on_load_failed(const std::string& description) {
  load_failed_ = true;
  if (load_timed_out_) {
    // The flag covers a single report; the next failure is logged again.
    load_timed_out_ = false;
    return;  // the time-out stopped the load and has said so
  }
  Logger::write(LogEvent::error, description);
}

// Tells whether the process listening on the port is the launched backend or one of its
// descendants. No pid, or a pid of 0, counts as no: Gsubprocess_child has pid 0 for a child that
// GLib had already reaped when it was wrapped.
bool AppDelegate::listener_is_backends(std::uint16_t port) const {
  const std::optional<int> pid = shellProcess_.backend_pid();
  return pid && *pid > 0 && listener_belongs_to_process_tree(port, *pid);
}

// The result tells WebKit whether the failure was dealt with here. False makes it go on to emit
// "load-failed", which on_load_failed() logs; true suppresses that signal.
bool AppDelegate::on_tls_failure(const std::string& failing_uri, GTlsCertificate* certificate,
                                 unsigned errors) {
  // Set here as well as in on_load_failed(), which is not called when this method returns true.
  // WebKit still reports the load as finished, and on_load_finished() must then keep the spinner.
  load_failed_ = true;
  bool seen = false;
  for (GTlsCertificate* accepted : accepted_certificates_) {
    // Compares the certificates themselves and not the pointers, since a retry may deliver the
    // same certificate in a new object.
    if (g_tls_certificate_is_same(accepted, certificate)) seen = true;
  }
  const std::string description = tls_errors_text(static_cast<GTlsCertificateFlags>(errors));
  // The listener check is passed as a callable and runs only if decide_tls_failure() calls it. It
  // is false when the target has no port.
  const Trust_step step = decide_tls_failure(trust_, failing_uri, description, seen, [&] {
    return trust_.targetUrl && trust_.targetUrl->port &&
           listener_is_backends(*trust_.targetUrl->port);
  });
  write_log(step);
  switch (step.outcome) {
    case Trust_outcome::default_handling:
      return false;  // the load fails as WebKit reports it
    case Trust_outcome::cancel:
      Logger::write(LogEvent::error, "The page load was cancelled: " + description);
      return true;
    case Trust_outcome::accept:
      break;
  }
  // The exception covers this certificate for the host; the load is retried once for it.
  webkit_web_context_allow_tls_certificate_for_host(web_context_, certificate,
                                                    trust_.targetUrl->host.c_str());
  // The signal only lends the certificate, so a reference is taken for the list. A repeated
  // failure with it is then reported to decide_tls_failure() as already seen.
  accepted_certificates_.push_back(G_TLS_CERTIFICATE(g_object_ref(certificate)));
  // The retry waits for the main loop, so the failed load can first emit its finished event while
  // load_failed_ is still true. The new load's start event then clears the flag.
  g_idle_add(Page_callbacks::retry_load, this);
  return true;
}

// Only a cancel is acted on here; for the other outcomes, accept included, false leaves the
// request to WebKit's own handling.
bool AppDelegate::on_authenticate(WebKitAuthenticationRequest* request) {
  const Trust_step step = decide_authentication_challenge(
      trust_, method_name(webkit_authentication_request_get_scheme(request)),
      webkit_authentication_request_get_host(request),
      static_cast<std::uint16_t>(webkit_authentication_request_get_port(request)));
  write_log(step);
  if (step.outcome != Trust_outcome::cancel) return false;
  webkit_authentication_request_cancel(request);
  return true;
}

// True means that the decision has been answered here, so each such path calls use or ignore
// first. Responses are answered before the cast below, because only navigation and new-window
// decisions carry a navigation action.
bool AppDelegate::on_decide_policy(WebKitPolicyDecision* decision, int type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return true;
  }
  // Only the page's own origin may load, in any frame or window: the bridge can write files.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (trust_.targetUrl && uri != nullptr && same_origin(*trust_.targetUrl, uri)) {
    // A new window for the page's own origin is left to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return false;
    webkit_policy_decision_use(decision);
    return true;
  }
  // A request without an address is refused too, and logged with an empty one.
  Logger::write(LogEvent::debug,
                std::string("Refused navigation to ") + (uri != nullptr ? uri : ""));
  webkit_policy_decision_ignore(decision);
  return true;
}

// Turns the JavaScript value into a Page_message. The string "hi" becomes a text message, and {a:
// 1} becomes an object message holding {"a":1}. Numbers, null, arrays and functions leave the
// message in its default state, which handle_page_message() still receives.
void AppDelegate::on_script_message(JSCValue* body) {
  Page_message message;
  if (jsc_value_is_string(body)) {
    gchar* text = jsc_value_to_string(body);
    message = {Page_message::Kind::text, text != nullptr ? text : ""};
    g_free(text);
  } else if (!jsc_value_is_array(body) && !jsc_value_is_function(body) &&
             jsc_value_is_object(body)) {
    // Arrays and functions are objects to JavaScript but not message objects.
    gchar* json = jsc_value_to_json(body, 0);
    // The JSON is null when the object cannot be serialized; the message then stays in its default
    // state.
    if (json != nullptr) message = {Page_message::Kind::object, json};
    g_free(json);
  }
  handle_page_message(message, commandLineArguments_, *this);
}

// True tells WebKit that the request will be answered here, possibly after this method has
// returned. The reference taken first keeps the request alive until the panel's callback, which
// must run exactly once to answer and release it.
bool AppDelegate::on_file_chooser(WebKitFileChooserRequest* request) {
  // WebKitGTK does not tell whether the input takes directories; files only.
  g_object_ref(request);
  panels_.show_open_panel(
      open_panel_config(webkit_file_chooser_request_get_select_multiple(request), false),
      [request](std::optional<std::vector<std::string>> paths) {
        // A dismissed panel and an empty selection both cancel the request, so the page is not
        // left waiting.
        if (paths && !paths->empty()) {
          std::vector<const char*> names;
          for (const std::string& path : *paths) names.push_back(path.c_str());
          // WebKit expects a null-terminated array. The pointers borrow from *paths, which must
          // stay unchanged until the call below is done.
          names.push_back(nullptr);
          webkit_file_chooser_request_select_files(request, names.data());
        } else {
          webkit_file_chooser_request_cancel(request);
        }
        g_object_unref(request);
      });
  return true;
}

// Builds a script from the command and its data and runs it in the page. A message that cannot be
// encoded is logged and dropped; one sent while there is no web view is dropped silently.
void AppDelegate::sendAppMessage(std::string_view command, const rapidjson::Value& data) {
  const std::optional<std::string> script = app_message_script(command, data);
  if (!script) {
    Logger::write(LogEvent::error, app_message_encoding_failure(command));
    return;
  }
  if (browser_ == nullptr) return;
  webkit_web_view_evaluate_javascript(browser_, script->c_str(),
                                      static_cast<gssize>(script->size()), nullptr, nullptr,
                                      nullptr, Page_callbacks::script_finished, nullptr);
}

// Completes the request of report_page_shown(). The delegate may have gone in the meantime, so
// data is a heap-allocated weak pointer, which this call owns and deletes before any return.
void Page_callbacks::snapshot_taken(GObject* view, GAsyncResult* result, gpointer data) {
  const std::shared_ptr<AppDelegate*> self =
      static_cast<std::weak_ptr<AppDelegate*>*>(data)->lock();
  delete static_cast<std::weak_ptr<AppDelegate*>*>(data);
  // The result is collected even if the delegate is gone, because a finished snapshot hands over a
  // surface that has to be destroyed.
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!self || *self == nullptr) {
    if (surface != nullptr) cairo_surface_destroy(surface);
    return;
  }
  AppDelegate& app = **self;
  Page_view_report report;
  report.spinner_visible = gtk_widget_get_visible(app.progressIndicator_);
  gboolean active = FALSE;
  g_object_get(app.progressIndicator_, "active", &active, nullptr);
  report.spinner_active = active;
  // Without a surface in this format the report keeps width and height 0 and no pixels, but it is
  // still delivered.
  if (surface != nullptr && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
    cairo_surface_flush(surface);
    report.width = cairo_image_surface_get_width(surface);
    report.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    // The cast comes first so that the product is computed in std::size_t and not in int. A view
    // of 1200 x 800 needs 2,880,000 bytes.
    report.rgb.reserve(static_cast<std::size_t>(report.width) * report.height * 3);
    for (int y = 0; y < report.height; ++y) {
      // Rows are stride bytes apart, which can be more than width * 4. Each pixel is one
      // native-endian 32-bit value with alpha in the top byte, so the shifts work on any byte
      // order: 0xFF336699 gives 0x33, 0x66, 0x99 and the alpha is dropped.
      const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + y * stride);
      for (int x = 0; x < report.width; ++x) {
        report.rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
        report.rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
        report.rgb.push_back(static_cast<std::uint8_t>(row[x]));
      }
    }
  }
  if (surface != nullptr) cairo_surface_destroy(surface);
  // The observer is not null here: on_load_finished() checks it before it asks for the snapshot.
  app.options_.observer->page_shown(report);
}

void AppDelegate::report_page_shown() {
  webkit_web_view_get_snapshot(
      browser_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      Page_callbacks::snapshot_taken, new std::weak_ptr<AppDelegate*>(self_));
}

}  // namespace craftdeck
