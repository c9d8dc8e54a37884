// The window table of native windows: creation, destruction, default processing
// and the plain accessors. Placement lives in window_placement.cpp, input in
// window_events.cpp.
#include <gdk/gdkx.h>

#include <algorithm>
#include <unordered_map>

#include "win/diag.h"
#include "win/native_window.h"
#include "win/remote_window.h"
#include "win/ui_thread.h"

namespace win {
namespace detail {
namespace {

// Windows by handle in live; order keeps creation order, which the map lacks; graveyard keeps
// destroyed windows alive until the main loop is idle, so code still running in one of their
// handlers (CreateNativeWindow reads w->destroyed after Send) reads valid memory; reaper is the
// idle source id, 0 while none is queued.
struct Table {
  std::unordered_map<HWND, std::unique_ptr<NativeWindow>> live;
  std::vector<HWND> order;  // creation order
  std::vector<std::unique_ptr<NativeWindow>> graveyard;
  guint reaper = 0;
};

// Created on first use and never deleted, so no static destructor tears down windows still live at
// exit.
Table& TheTable() {
  static Table* table = new Table;  // lives to process exit, like the message core
  return *table;
}

// Clears reaper before freeing, so a DestroyWindow after this point queues a new idle pass;
// G_SOURCE_REMOVE makes each pass run once.
gboolean Reap(gpointer) {
  Table& t = TheTable();
  t.reaper = 0;
  t.graveyard.clear();
  return G_SOURCE_REMOVE;
}

}  // namespace

NativeWindow::NativeWindow() = default;
NativeWindow::~NativeWindow() = default;

// Null for a null, unknown or destroyed handle. During DestroyWindow the window is still found
// until destroyed is set, so its WM_DESTROY handler can still use it.
NativeWindow* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  Table& t = TheTable();
  auto it = t.live.find(hwnd);
  if (it == t.live.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

// Walks order rather than the map so results come in creation order, skipping destroyed entries;
// the result is a copy, so callers may destroy windows while iterating it.
std::vector<NativeWindow*> AllWindows() {
  std::vector<NativeWindow*> out;
  Table& t = TheTable();
  for (HWND h : t.order) {
    if (NativeWindow* w = Find(h)) out.push_back(w);
  }
  return out;
}

// After destroyed is set nothing reaches the handler, whose lifetime is no longer guaranteed; such
// calls give 0.
LRESULT Send(NativeWindow* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!w || w->destroyed) return 0;
  return SendMessage(w->hwnd, message, wParam, lParam);
}

// Without a default screen or off X11 a manager is assumed; on X11 GDK reports "unknown" when it
// finds none.
bool HasWindowManager() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen || !GDK_IS_X11_SCREEN(screen)) return true;
  const char* name = gdk_x11_screen_get_window_manager_name(screen);
  return name && std::string(name) != "unknown";
}

// Falls back to GDK_CURRENT_TIME for child windows (no toplevel) and for a toplevel whose
// GdkWindow is not yet realised.
guint32 ServerTime(NativeWindow* w) {
  if (!w || !w->toplevel) return GDK_CURRENT_TIME;
  GdkWindow* gw = gtk_widget_get_window(w->toplevel);
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gw);
}

}  // namespace detail

using detail::NativeWindow;

namespace {
// The class half of WM_CLASS shared by every top-level window; the instance half is the window's
// class name.
constexpr const char* kProgramWmClass = "qalm";
}  // namespace

// The backend must be chosen before GTK initialises. BindUiThread runs only on success, so until
// then MayTouchUi lets every thread through.
bool InitGui(int* argc, char*** argv) {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc, argv)) {
    Diag(DiagLevel::Error, "InitGui: no X11 display could be opened");
    return false;
  }
  BindUiThread();
  return true;
}

HWND CreateNativeWindow(MessageHandler* handler, const CreateParams& params) {
  QALM_CHECK_UI_THREAD();
  if (!handler) return nullptr;
  if (!gdk_display_get_default()) {
    Diag(DiagLevel::Error, "CreateNativeWindow: GTK is not initialised");
    return nullptr;
  }
  const bool child = (params.style & WS_CHILD) != 0;
  NativeWindow* parent = detail::Find(params.parent);
  if (child && !parent) {
    Diag(DiagLevel::Error, "CreateNativeWindow: a child window needs a live parent");
    return nullptr;
  }

  auto owned = std::make_unique<NativeWindow>();
  NativeWindow* w = owned.get();
  w->handler = handler;
  w->className = params.className;
  w->title = params.title;
  // WS_VISIBLE is stripped: visibility lives in w->visible and is set only by the ShowWindow call
  // at the end; GetWindowStyle adds the bit back.
  w->style = params.style & ~WS_VISIBLE;
  w->exStyle = params.exStyle;
  w->parent = parent ? parent->hwnd : nullptr;
  w->child = child;
  w->enabled = (params.style & WS_DISABLED) == 0;
  w->topmost = !child && (params.exStyle & WS_EX_TOPMOST) != 0;
  // Sizes below 1 become 1: width 0 at x 10 gives rect.left 10, rect.right 11.
  const int width = std::max(1, params.width);
  const int height = std::max(1, params.height);
  w->rect = RECT{params.x, params.y, params.x + width, params.y + height};
  w->normalRect = w->rect;

  w->canvas = detail::NewCanvas();
  // Sinking the floating reference makes the window own the canvas; DestroyWindow drops it with
  // g_object_unref after destroying the widget.
  g_object_ref_sink(w->canvas);
  if (child) {
    gtk_widget_set_size_request(w->canvas, width, height);
    // A child is a canvas in the parent's GtkFixed, at parent client coordinates.
    gtk_fixed_put(GTK_FIXED(parent->canvas), w->canvas, params.x, params.y);
  } else {
    w->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(w->toplevel);
    GtkWindow* gw = GTK_WINDOW(w->toplevel);
    gtk_window_set_decorated(gw, FALSE);
    gtk_widget_set_app_paintable(w->toplevel, TRUE);
    gtk_window_set_title(gw, params.title.c_str());
    if (!params.className.empty()) {
      gtk_widget_set_name(w->toplevel, params.className.c_str());
      // WM_CLASS: the instance tells the windows apart from outside the process, the
      // class groups them under the program's desktop entry (its StartupWMClass).
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_window_set_wmclass(gw, params.className.c_str(), kProgramWmClass);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // As on Win32, owned windows have no taskbar entry unless they ask for one.
    const bool owned = parent != nullptr && !(params.exStyle & WS_EX_APPWINDOW);
    if ((params.style & WS_POPUP) || (params.exStyle & WS_EX_TOOLWINDOW) || owned) {
      gtk_window_set_skip_taskbar_hint(gw, TRUE);
      gtk_window_set_skip_pager_hint(gw, TRUE);
    }
    if (params.exStyle & WS_EX_TOOLWINDOW) gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (parent && parent->toplevel) gtk_window_set_transient_for(gw, GTK_WINDOW(parent->toplevel));
    if (w->topmost) gtk_window_set_keep_above(gw, TRUE);
    gtk_container_add(GTK_CONTAINER(w->toplevel), w->canvas);
    gtk_window_move(gw, params.x, params.y);
    gtk_window_resize(gw, width, height);
  }
  gtk_widget_set_can_focus(w->canvas, TRUE);
  gtk_widget_show(w->canvas);
  if (!child) gtk_widget_grab_focus(w->canvas);

  // The handle exists only once the widgets are built; the table entry is added before events are
  // connected, so event callbacks can Find the window.
  HWND hwnd = RegisterWindow(handler);
  w->hwnd = hwnd;
  detail::Table& t = detail::TheTable();
  t.live.emplace(hwnd, std::move(owned));
  t.order.push_back(hwnd);
  detail::ConnectEvents(w);

  if (!child) {
    // QueryMinMax sends WM_GETMINMAXINFO, whose handler may destroy the window. If ClampSize
    // changes the size, rect, normalRect and the GTK size all follow, so WM_SIZE reports the
    // clamped size.
    detail::QueryMinMax(w);
    if (w->destroyed) return nullptr;
    int cw = width, ch = height;
    detail::ClampSize(w, &cw, &ch);
    if (cw != width || ch != height) {
      w->rect.right = w->rect.left + cw;
      w->rect.bottom = w->rect.top + ch;
      w->normalRect = w->rect;
      gtk_window_resize(GTK_WINDOW(w->toplevel), cw, ch);
    }
  }
  // Only -1 fails creation; any other WM_CREATE result goes on.
  if (detail::Send(w, WM_CREATE) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // A handler may have called DestroyWindow during WM_CREATE; w is still readable because it waits
  // in the graveyard.
  if (w->destroyed) return nullptr;
  detail::Send(w, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
  if (w->destroyed) return nullptr;
  // Called only after the window survived WM_CREATE and WM_SIZE, with its final class and title.
  detail::UpdateRemoteListener(w);
  if (params.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  // ShowWindow runs handlers that may destroy the window, so the handle is checked again.
  return detail::Find(hwnd) ? hwnd : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  // destroying stops re-entry: a DestroyWindow from inside this window's WM_DESTROY handler
  // returns false.
  if (!w || w->destroying) return false;
  w->destroying = true;

  // Owned and child windows go first, newest first.
  std::vector<NativeWindow*> all = detail::AllWindows();
  // Newest first over a snapshot; Find is rechecked because an earlier recursive call may already
  // have destroyed a later entry. Grandchildren go through the recursion.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if ((*it)->parent == hwnd && detail::Find((*it)->hwnd)) DestroyWindow((*it)->hwnd);
  }
  // Hot keys, capture and the listener (with its socket) go before WM_DESTROY, so no hot key or
  // remote post arrives during teardown.
  detail::DropHotKeys(hwnd);
  detail::DropCapture(hwnd);
  w->listener.reset();

  detail::Send(w, WM_DESTROY);
  detail::Send(w, WM_NCDESTROY);
  // From here the handler may be gone: nothing more reaches it.
  w->destroyed = true;
  UnregisterWindow(hwnd);
  detail::DisconnectEvents(w);
  // Destroying the toplevel takes the contained canvas with it; a child's canvas is destroyed on
  // its own, leaving the parent's GtkFixed. Either way the sunk references are dropped.
  if (w->toplevel) {
    gtk_widget_destroy(w->toplevel);
    g_object_unref(w->toplevel);
  } else {
    gtk_widget_destroy(w->canvas);
  }
  g_object_unref(w->canvas);
  w->toplevel = nullptr;
  w->canvas = nullptr;

  // The entry moves to the graveyard rather than being freed; at most one idle reaper is queued
  // for any number of destroys.
  detail::Table& t = detail::TheTable();
  auto it = t.live.find(hwnd);
  t.graveyard.push_back(std::move(it->second));
  t.live.erase(it);
  t.order.erase(std::remove(t.order.begin(), t.order.end(), hwnd), t.order.end());
  if (!t.reaper) t.reaper = g_idle_add(&detail::Reap, nullptr);
  return true;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  QALM_CHECK_UI_THREAD();
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked, so 0xF061 still matches SC_CLOSE (0xF060).
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE);
          break;
        default:
          break;
      }
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    default:
      return 0;
  }
}

GtkWidget* GetNativeWindow(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  if (!w) return nullptr;
  return w->toplevel ? w->toplevel : w->canvas;
}

GtkWidget* GetCanvas(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  return w ? w->canvas : nullptr;
}

// For each ancestor every window is scanned, so the cost is depth times window count.
HWND WindowFromWidget(GtkWidget* widget) {
  QALM_CHECK_UI_THREAD();
  // The innermost canvas wins, so a widget inside a child window maps to the child.
  for (GtkWidget* cur = widget; cur; cur = gtk_widget_get_parent(cur)) {
    for (NativeWindow* w : detail::AllWindows()) {
      if (w->canvas == cur || w->toplevel == cur) return w->hwnd;
    }
  }
  return nullptr;
}

// An empty or inverted rectangle queues nothing: {10, 10, 10, 20} has zero width.
void InvalidateRect(HWND hwnd, const RECT* rect) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  if (!w) return;
  if (!rect) {
    gtk_widget_queue_draw(w->canvas);
  } else if (rect->right > rect->left && rect->bottom > rect->top) {
    gtk_widget_queue_draw_area(w->canvas, rect->left, rect->top, rect->right - rect->left,
                               rect->bottom - rect->top);
  }
}

// An unchanged title returns early; otherwise the listener is updated because the socket name is
// derived from the title.
bool SetWindowText(HWND hwnd, const std::string& text) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  if (!w) return false;
  if (w->title == text) return true;
  w->title = text;
  if (w->toplevel) gtk_window_set_title(GTK_WINDOW(w->toplevel), text.c_str());
  detail::UpdateRemoteListener(w);
  return true;
}

// False for a child window (no toplevel) and when the picture cannot be loaded; the GError is
// freed here.
bool SetWindowIcon(HWND hwnd, const std::string& pictureFile) {
  NativeWindow* w = detail::Find(hwnd);
  if (!w || !w->toplevel) return false;
  GError* error = nullptr;
  const gboolean ok = gtk_window_set_icon_from_file(GTK_WINDOW(w->toplevel), pictureFile.c_str(), &error);
  if (error) g_error_free(error);
  return ok;
}

std::string GetWindowText(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  return w ? w->title : std::string();
}

std::string GetClassName(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  return w ? w->className : std::string();
}

// Built from live state, since the stored style lacks WS_VISIBLE: a minimised shown window reports
// WS_VISIBLE | WS_MINIMIZE.
uint32_t GetWindowStyle(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  if (!w) return 0;
  uint32_t style = w->style;
  if (w->visible) style |= WS_VISIBLE;
  if (!w->enabled) style |= WS_DISABLED;
  if (w->iconic) style |= WS_MINIMIZE;
  if (w->zoomed) style |= WS_MAXIMIZE;
  return style;
}

uint32_t GetWindowExStyle(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  if (!w) return 0;
  // The topmost flag overrides whatever WS_EX_TOPMOST bit was stored.
  return w->topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
}

HWND GetParent(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::Find(hwnd);
  return w ? w->parent : nullptr;
}

// Child windows are skipped and an empty string matches anything; the first local match in
// creation order wins, and other processes are asked only when none matches.
HWND FindWindow(const std::string& className, const std::string& title) {
  QALM_CHECK_UI_THREAD();
  for (NativeWindow* w : detail::AllWindows()) {
    if (w->child) continue;
    if (!className.empty() && w->className != className) continue;
    if (!title.empty() && w->title != title) continue;
    return w->hwnd;
  }
  return detail::FindRemoteWindow(className, title);
}

}  // namespace win
