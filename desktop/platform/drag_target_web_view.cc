/*
 * Takes over drags that offer a URI list before the web view sees them, and passes an accepted
 * file's path to the page through the delegate. A drop runs in two steps: the drop handler asks
 * for the list and sets drop_pending_, and the data handler consumes that flag, classifies the
 * list and ends the drag. All handlers get the DragTargetWebView as their data pointer, so they
 * must be disconnected before it is destroyed if the view is still alive.
 */
#include "desktop/platform/drag_target_web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <rapidjson/document.h>

#include "desktop/core/drop_classifier.h"
#include "desktop/platform/app_delegate.h"

namespace craftdeck {

class Drag_callbacks {
 public:
  static bool offers_files(DragTargetWebView& target, GdkDragContext* context) {
    return gtk_drag_dest_find_target(GTK_WIDGET(target.view_), context, target.file_targets_) !=
           GDK_NONE;
  }

  // Returning FALSE lets the web view's own handler run.
  static gboolean motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                         gpointer data) {
    auto& target = *static_cast<DragTargetWebView*>(data);
    // The file names are not known during the motion, so any file gets the copy answer; the kind
    // is checked after the drop.
    if (!offers_files(target, context)) return FALSE;
    // Copy, never move: after a move the source may delete the original file.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static gboolean drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                       gpointer data) {
    auto& target = *static_cast<DragTargetWebView*>(data);
    if (!offers_files(target, context)) return FALSE;
    // The file list arrives asynchronously, in drag-data-received.
    target.drop_pending_ = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }

  static void data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                            GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto& target = *static_cast<DragTargetWebView*>(data);
    // Data that the web view requested for itself arrives through the same signal and is left to
    // its own handler.
    if (!target.drop_pending_) return;
    target.drop_pending_ = false;
    // Keeps the web view from handling this reply as well.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    const gint length = gtk_selection_data_get_length(selection);
    // The length is negative when the source delivered nothing; classify_drop() then gets an empty
    // list.
    if (length > 0) {
      uris = parse_uri_list(
          std::string_view(reinterpret_cast<const char*>(gtk_selection_data_get_data(selection)),
                           static_cast<std::size_t>(length)));
    }
    const Drop_decision decision = classify_drop(uris);
    const bool accepted = decision.kind == Drop_kind::database_file;
    if (accepted && target.appDelegate != nullptr) {
      rapidjson::Document paths(rapidjson::kArrayType);
      // Passing the allocator copies the path into the document. The page gets a one-element array
      // such as ["/tmp/a.db"].
      paths.PushBack(rapidjson::Value(decision.path.c_str(), paths.GetAllocator()),
                     paths.GetAllocator());
      target.appDelegate->sendAppMessage("dbFileDropped", paths);
    }
    // Called for refused drops too, since the source waits for the end of the drag.
    gtk_drag_finish(context, accepted, /*del=*/FALSE, time);
  }
};

DragTargetWebView::DragTargetWebView(WebKitWebView* view)
    : view_(view), file_targets_(gtk_target_list_new(nullptr, 0)) {
  // Cleared by GObject when the view is finalized (it dies with the window).
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  gtk_target_list_add_uri_targets(file_targets_, 0);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(Drag_callbacks::motion), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(Drag_callbacks::drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(Drag_callbacks::data_received), this);
}

DragTargetWebView::~DragTargetWebView() {
  // Null when the view was finalized first; its handlers went with it.
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  gtk_target_list_unref(file_targets_);
}

}  // namespace craftdeck
