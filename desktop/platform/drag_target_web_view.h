// Drops on the web view: one SQLite database file becomes the page message "dbFileDropped";
// other file drops are refused; drags without files are left to the web view.
// Drags with files are answered with "copy" and never delete their source.
#ifndef DESKTOP_PLATFORM_DRAG_TARGET_WEB_VIEW_H_
#define DESKTOP_PLATFORM_DRAG_TARGET_WEB_VIEW_H_

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkTargetList GtkTargetList;

namespace craftdeck {

class AppDelegate;

class DragTargetWebView {
 public:
  // Handles the drag signals of `view` ahead of the view's own handling.
  explicit DragTargetWebView(WebKitWebView* view);
  ~DragTargetWebView();
  DragTargetWebView(const DragTargetWebView&) = delete;
  DragTargetWebView& operator=(const DragTargetWebView&) = delete;

  // Not owned: the delegate owns this object.
  AppDelegate* appDelegate = nullptr;

 private:
  friend class Drag_callbacks;

  WebKitWebView* view_;
  GtkTargetList* file_targets_;
  bool drop_pending_ = false;
};

}  // namespace craftdeck

#endif  // DESKTOP_PLATFORM_DRAG_TARGET_WEB_VIEW_H_
