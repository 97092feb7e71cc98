/*
 * Shows GTK's native file choosers and hands the user's choice to a completion later, from the
 * main loop. Each show method puts a copy of the config and the completion into a heap-allocated
 * request, because the method returns before the user answers. The dialog's "response" signal
 * carries that request to a handler, which takes ownership of it, copies the paths out of the
 * chooser, drops the dialog and then calls the completion. An empty optional means that nothing
 * was chosen.
 */
#include "desktop/platform/gtk_panel_provider.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace craftdeck {

namespace {

struct Save_request {
  Save_panel_config config;
  std::function<void(std::optional<std::string>)> completion;
  // Borrowed: no reference is taken, so the window must outlive the open panel.
  GtkWindow* parent;
};

struct Open_request {
  Open_panel_config config;
  std::function<void(std::optional<std::vector<std::string>>)> completion;
};

// GTK confirms overwriting the name as typed; a name that got the extension appended is
// confirmed here.
bool may_replace(GtkWindow* parent, const std::string& path) {
  // The error_code overload keeps exists() from throwing through GTK's C callback; a failed lookup
  // counts as "does not exist".
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             "\u201c%s\u201d already exists. Do you want to replace it?",
                             std::filesystem::path(path).filename().c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                         GTK_RESPONSE_ACCEPT, nullptr);
  // Closing the question with Escape or the window manager gives another response code and so
  // keeps the existing file.
  const bool replace = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(dialog);
  return replace;
}

// With a null buffer realpath allocates the result, hence the free(), which accepts null. If
// resolution fails, for example on a dangling link, the path is returned as given.
std::string resolved(const char* path) {
  char* real = ::realpath(path, nullptr);
  std::string result = real != nullptr ? real : path;
  free(real);
  return result;
}

void save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Ownership comes back from the raw signal data here, so the handler must run once per request.
  std::unique_ptr<Save_request> request(static_cast<Save_request*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      const std::string path = with_extension(file, request->config.extension);
      // An unchanged path needs no second question. Declining the replacement leaves `chosen`
      // empty, just like Cancel.
      if (path == file || may_replace(request->parent, path)) chosen = path;
      g_free(file);
    }
  }
  g_object_unref(dialog);
  request->completion(chosen);
}

void open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Open_request> request(static_cast<Open_request*>(data));
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Tells acceptance from cancellation: an accepted panel yields a list even if GTK reports no
    // files.
    chosen.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      const char* path = static_cast<const char*>(item->data);
      chosen->push_back(request->config.resolves_aliases ? resolved(path) : path);
    }
    // Frees the list nodes and the names in them; the strings in `chosen` are copies.
    g_slist_free_full(files, g_free);
  }
  g_object_unref(dialog);
  request->completion(chosen);
}

}  // namespace

void Gtk_panel_provider::show_save_panel(
    const Save_panel_config& config, std::function<void(std::optional<std::string>)> completion) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      config.title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_create_folders(chooser, config.can_create_directories);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, config.confirms_overwrite);
  // GTK shows the name as it will be saved, extension included.
  gtk_file_chooser_set_current_name(chooser,
                                    with_extension(config.initial_name, config.extension).c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_add_pattern(filter, ("*." + config.extension).c_str());
  gtk_file_filter_set_name(filter, config.extension.c_str());
  // The chooser takes over the filter's floating reference, so the filter is not released here.
  gtk_file_chooser_add_filter(chooser, filter);
  auto* request = new Save_request{config, std::move(completion), parent_};
  g_signal_connect(dialog, "response", G_CALLBACK(save_response), request);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void Gtk_panel_provider::show_open_panel(
    const Open_panel_config& config,
    std::function<void(std::optional<std::vector<std::string>>)> completion) {
  // GTK choosers pick either files or folders; files are always allowed here.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      nullptr, parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), config.allows_multiple_selection);
  auto* request = new Open_request{config, std::move(completion)};
  g_signal_connect(dialog, "response", G_CALLBACK(open_response), request);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace craftdeck
