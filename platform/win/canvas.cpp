// The canvas of a native window: a GtkFixed with a window of its own (for input)
// that asks for no size, so that native children placed in it never make the
// toplevel grow past the size the program gave it.
#include "win/native_window.h"

namespace win::detail {
namespace {

struct QalmCanvas {
  GtkFixed parent;
};

struct QalmCanvasClass {
  GtkFixedClass parent_class;
};

void NoSize(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = 1;
  *natural = 1;
}

void ClassInit(gpointer klass, gpointer) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = &NoSize;
  widget->get_preferred_height = &NoSize;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  GtkWidget* widget = GTK_WIDGET(instance);
  gtk_widget_set_has_window(widget, TRUE);
  gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
}

GType CanvasType() {
  static const GType type = g_type_register_static_simple(
      GTK_TYPE_FIXED, "QalmCanvas", sizeof(QalmCanvasClass), &ClassInit, sizeof(QalmCanvas),
      reinterpret_cast<GInstanceInitFunc>(&InstanceInit), GTypeFlags(0));
  return type;
}

}  // namespace

GtkWidget* NewCanvas() { return GTK_WIDGET(g_object_new(CanvasType(), nullptr)); }

}  // namespace win::detail
