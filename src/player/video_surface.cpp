// Video surfaces of player windows.
#include "player/video_surface.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <map>

#include "win/window.h"

namespace {

// The map is a function-local static, so it is built on first use. It maps each window handle to
// the X11 id that SetVideoSurface named for it.
std::map<win::HWND, uint64_t>& Surfaces() {
  static std::map<win::HWND, uint64_t> surfaces;
  return surfaces;
}

}  // namespace

void SetVideoSurface(win::HWND hwnd, uint64_t xid) {
  if (xid == 0) {
    Surfaces().erase(hwnd);
  } else {
    Surfaces()[hwnd] = xid;
  }
}

// A named surface wins. Otherwise the window's own GdkWindow is realized and made native so that
// it has an X11 id. A non-X11 backend yields 0.
uint64_t VideoSurfaceOf(win::HWND hwnd) {
  auto found = Surfaces().find(hwnd);
  if (found != Surfaces().end()) return found->second;
  GtkWidget* widget = win::GetNativeWindow(hwnd);
  if (!widget) return 0;
  gtk_widget_realize(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
  gdk_window_ensure_native(window);
  return static_cast<uint64_t>(gdk_x11_window_get_xid(window));
}
