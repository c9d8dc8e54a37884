// WM_CLASS of top-level windows. GTK 3 names every window after the program and its
// own setter is deprecated, so the hint is set on the X window once it exists.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "win/native_window.h"

// Xlib last: its macros (None, Bool, Status) clash with names above.
#include <X11/Xutil.h>

namespace win::detail {

void SetWmClassOnRealize(GtkWidget* toplevel, const std::string& className) {
  auto* instance = g_strdup(className.empty() ? kProgramWmClass : className.c_str());
  // Runs after GTK's own realize handler, which sets its default hint.
  g_signal_connect_data(
      toplevel, "realize",
      G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
        GdkWindow* window = gtk_widget_get_window(widget);
        if (!window || !GDK_IS_X11_WINDOW(window)) return;
        XClassHint hint;
        hint.res_name = static_cast<char*>(data);
        hint.res_class = const_cast<char*>(kProgramWmClass);
        XSetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint);
      }),
      instance, [](gpointer data, GClosure*) { g_free(data); }, GConnectFlags(0));
}

}  // namespace win::detail
