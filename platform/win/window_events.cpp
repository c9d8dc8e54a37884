// GTK signals of a native window turned into the Win32-shaped messages its handler
// expects: paint, mouse, wheel, keys, focus, size, move, close. Every callback
// re-checks `destroyed` after a message, since a handler may destroy its window.
#include <gdk/gdkx.h>

#include <cmath>
#include <cstdlib>

#include "win/keymap.h"
#include "win/native_window.h"

namespace win::detail {
namespace {

constexpr gint64 kGeometryGraceUs = 2000 * 1000;
constexpr int kGeometryRetries = 5;

NativeWindow* Live(gpointer data) {
  auto* w = static_cast<NativeWindow*>(data);
  return (w && !w->destroyed) ? w : nullptr;
}

WPARAM MkFlags(guint state) {
  WPARAM mk = 0;
  if (state & GDK_BUTTON1_MASK) mk |= MK_LBUTTON;
  if (state & GDK_BUTTON2_MASK) mk |= MK_MBUTTON;
  if (state & GDK_BUTTON3_MASK) mk |= MK_RBUTTON;
  if (state & GDK_SHIFT_MASK) mk |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) mk |= MK_CONTROL;
  return mk;
}

WPARAM ButtonFlag(guint button) {
  switch (button) {
    case 1:
      return MK_LBUTTON;
    case 2:
      return MK_MBUTTON;
    case 3:
      return MK_RBUTTON;
    default:
      return 0;
  }
}

// The window a pointer event is for and the client point it happened at. Events of
// native children (a GtkEntry, a web view) stay theirs unless the mouse is captured.
// Event is any GDK pointer event: button, motion or scroll.
template <class Event>
NativeWindow* PointerTarget(NativeWindow* w, const Event* ev, POINT* client) {
  NativeWindow* capture = CaptureWindow();
  NativeWindow* target = capture ? capture : w;
  GdkWindow* canvasWindow = gtk_widget_get_window(target->canvas);
  if (!capture && ev->window != canvasWindow) return nullptr;
  if (ev->window == canvasWindow) {
    client->x = static_cast<int>(std::floor(ev->x));
    client->y = static_cast<int>(std::floor(ev->y));
  } else {
    int ox = 0, oy = 0;
    if (canvasWindow) gdk_window_get_origin(canvasWindow, &ox, &oy);
    client->x = static_cast<int>(std::floor(ev->x_root)) - ox;
    client->y = static_cast<int>(std::floor(ev->y_root)) - oy;
  }
  return target;
}

bool IsDoubleClick(NativeWindow* t, const GdkEventButton* ev) {
  gint time = 400, distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  const bool dbl = !t->lastPressWasDouble && t->lastPressButton == ev->button &&
                   ev->time - t->lastPressTime <= static_cast<guint32>(time) &&
                   std::fabs(ev->x_root - t->lastPressX) <= distance &&
                   std::fabs(ev->y_root - t->lastPressY) <= distance;
  t->lastPressTime = ev->time;
  t->lastPressButton = ev->button;
  t->lastPressX = ev->x_root;
  t->lastPressY = ev->y_root;
  t->lastPressWasDouble = dbl;
  return dbl;
}

bool EdgeOf(LRESULT hit, GdkWindowEdge* edge) {
  switch (hit) {
    case HTLEFT:
      *edge = GDK_WINDOW_EDGE_WEST;
      return true;
    case HTRIGHT:
      *edge = GDK_WINDOW_EDGE_EAST;
      return true;
    case HTTOP:
      *edge = GDK_WINDOW_EDGE_NORTH;
      return true;
    case HTTOPLEFT:
      *edge = GDK_WINDOW_EDGE_NORTH_WEST;
      return true;
    case HTTOPRIGHT:
      *edge = GDK_WINDOW_EDGE_NORTH_EAST;
      return true;
    case HTBOTTOM:
      *edge = GDK_WINDOW_EDGE_SOUTH;
      return true;
    case HTBOTTOMLEFT:
      *edge = GDK_WINDOW_EDGE_SOUTH_WEST;
      return true;
    case HTBOTTOMRIGHT:
      *edge = GDK_WINDOW_EDGE_SOUTH_EAST;
      return true;
    default:
      return false;
  }
}

// The press went to the non-client area; its release must not reach the handler.
bool& NcPressPending() {
  static bool pending = false;
  return pending;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  if (ev->type != GDK_BUTTON_PRESS) return TRUE;  // double clicks are detected below, Win32 style
  POINT pt;
  NativeWindow* t = PointerTarget(w, ev, &pt);
  if (!t) return FALSE;
  if (!t->enabled) {
    // As on Win32, clicking the owner of a modal dialog brings the dialog forward.
    if (!HasWindowManager()) {
      for (NativeWindow* other : AllWindows()) {
        if (other->parent == t->hwnd && !other->child && other->enabled && other->visible && !other->iconic) {
          SetForegroundWindow(other->hwnd);
          break;
        }
      }
    }
    return TRUE;
  }
  const bool dbl = IsDoubleClick(t, ev);
  // A click activates its window, as on Win32; a window manager does that itself.
  if (!HasWindowManager()) {
    NativeWindow* top = t;
    while (top && top->child) top = Find(top->parent);
    if (top && !gtk_window_is_active(GTK_WINDOW(top->toplevel))) SetForegroundWindow(top->hwnd);
    if (t->destroyed) return TRUE;
  }
  const WPARAM mk = MkFlags(ev->state) | ButtonFlag(ev->button);
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  if (ev->button == 1) {
    // A drag started on the non-client area may end without a release reaching us;
    // the flag only ever speaks for the latest press.
    NcPressPending() = false;
    if (!t->child) {
      const int sx = static_cast<int>(ev->x_root);
      const int sy = static_cast<int>(ev->y_root);
      const LRESULT hit = Send(t, WM_NCHITTEST, 0, MAKELPARAM(sx, sy));
      if (t->destroyed) return TRUE;
      GdkWindowEdge edge;
      if (hit == HTCAPTION) {
        NcPressPending() = true;
        if (dbl && (t->style & WS_MAXIMIZEBOX)) {
          Send(t, WM_SYSCOMMAND, t->zoomed ? SC_RESTORE : SC_MAXIMIZE, MAKELPARAM(sx, sy));
        } else if (!t->zoomed) {
          gtk_window_begin_move_drag(GTK_WINDOW(t->toplevel), 1, sx, sy, ev->time);
        }
        return TRUE;
      }
      if (EdgeOf(hit, &edge)) {
        NcPressPending() = true;
        if (!t->zoomed) gtk_window_begin_resize_drag(GTK_WINDOW(t->toplevel), edge, 1, sx, sy, ev->time);
        return TRUE;
      }
    }
    Send(t, dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, mk, at);
  } else if (ev->button == 3) {
    Send(t, dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN, mk, at);
  } else if (ev->button == 2) {
    Send(t, dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN, mk, at);
  }
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  if (ev->button == 1 && NcPressPending()) {
    NcPressPending() = false;
    return TRUE;
  }
  POINT pt;
  NativeWindow* t = PointerTarget(w, ev, &pt);
  if (!t) return FALSE;
  if (!t->enabled) return TRUE;
  const WPARAM mk = MkFlags(ev->state) & ~ButtonFlag(ev->button);
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  if (ev->button == 1) {
    Send(t, WM_LBUTTONUP, mk, at);
  } else if (ev->button == 3) {
    Send(t, WM_RBUTTONUP, mk, at);
  } else if (ev->button == 2) {
    Send(t, WM_MBUTTONUP, mk, at);
  }
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  POINT pt;
  NativeWindow* t = PointerTarget(w, ev, &pt);
  if (!t) return FALSE;
  if (!t->enabled) return TRUE;
  Send(t, WM_MOUSEMOVE, MkFlags(ev->state), MAKELPARAM(pt.x, pt.y));
  return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  if (ev->window != gtk_widget_get_window(w->canvas)) return FALSE;
  if (ev->mode == GDK_CROSSING_GRAB || ev->mode == GDK_CROSSING_GTK_GRAB) return FALSE;
  if (CaptureWindow() == w) return FALSE;  // a captured mouse has not left
  Send(w, WM_MOUSELEAVE);
  return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  POINT pt;
  NativeWindow* t = PointerTarget(w, ev, &pt);
  if (!t) return FALSE;
  if (!t->enabled) return TRUE;
  int delta = 0;
  UINT message = WM_MOUSEWHEEL;
  switch (ev->direction) {
    case GDK_SCROLL_UP:
      delta = WHEEL_DELTA;
      break;
    case GDK_SCROLL_DOWN:
      delta = -WHEEL_DELTA;
      break;
    case GDK_SCROLL_LEFT:
      message = WM_MOUSEHWHEEL;
      delta = -WHEEL_DELTA;
      break;
    case GDK_SCROLL_RIGHT:
      message = WM_MOUSEHWHEEL;
      delta = WHEEL_DELTA;
      break;
    case GDK_SCROLL_SMOOTH:
      if (ev->delta_y != 0) {
        delta = static_cast<int>(std::lround(-ev->delta_y * WHEEL_DELTA));
      } else {
        message = WM_MOUSEHWHEEL;
        delta = static_cast<int>(std::lround(ev->delta_x * WHEEL_DELTA));
      }
      break;
  }
  if (delta == 0) return TRUE;
  Send(t, message, MAKEWPARAM(static_cast<int>(MkFlags(ev->state)), delta), MAKELPARAM(pt.x, pt.y));
  return TRUE;
}

UINT KeyVk(const GdkEventKey* ev) {
  if (UINT vk = VkFromKeyval(ev->keyval)) return vk;
  // Other layouts: the key's unshifted value in the first group.
  guint base = 0;
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          ev->hardware_keycode, GdkModifierType(0), 0, &base, nullptr,
                                          nullptr, nullptr)) {
    return VkFromKeyval(base);
  }
  return 0;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  if (!w->enabled) return TRUE;
  const bool repeat = w->lastKeyDown == ev->hardware_keycode;
  w->lastKeyDown = ev->hardware_keycode;
  const LPARAM info = 1 | (static_cast<LPARAM>(ev->hardware_keycode & 0xFF) << 16) | (repeat ? (1L << 30) : 0);
  if (UINT vk = KeyVk(ev)) {
    Send(w, WM_KEYDOWN, vk, info);
    if (w->destroyed) return TRUE;
  }
  const unsigned int ch = CharFromKeyval(ev->keyval);
  if (ch && !(ev->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) Send(w, WM_CHAR, ch, info);
  return TRUE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  if (w->lastKeyDown == ev->hardware_keycode) w->lastKeyDown = 0;
  if (!w->enabled) return TRUE;
  const LPARAM info = 1 | (static_cast<LPARAM>(ev->hardware_keycode & 0xFF) << 16) | (3L << 30);
  if (UINT vk = KeyVk(ev)) Send(w, WM_KEYUP, vk, info);
  return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
  if (NativeWindow* w = Live(data)) Send(w, WM_SETFOCUS);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  if (NativeWindow* w = Live(data)) {
    w->lastKeyDown = 0;
    Send(w, WM_KILLFOCUS);
  }
  return FALSE;
}

void OnActiveChanged(GObject* object, GParamSpec*, gpointer data) {
  if (NativeWindow* w = Live(data)) {
    Send(w, WM_ACTIVATE, gtk_window_is_active(GTK_WINDOW(object)) ? 1 : 0, 0);
  }
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  cairo_save(cr);
  Send(w, WM_PAINT, 0, reinterpret_cast<LPARAM>(cr));
  cairo_restore(cr);
  return FALSE;  // the native children draw over what the handler painted
}

void OnRealize(GtkWidget*, gpointer data) {
  if (NativeWindow* w = Live(data)) SetWindowCursor(w->hwnd, w->cursorId);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w || w->iconic) return FALSE;
  const RECT got{ev->x, ev->y, ev->x + ev->width, ev->y + ev->height};
  if (w->geometryRequested) {
    if (SameRect(got, w->rect)) {
      w->geometryRequested = false;  // our own request arrived
      w->geometryRetries = 0;
      return FALSE;
    }
    // Shortly after a request of ours, anything else is a stale or partial step of
    // GTK's (it can even lose the size of a request that crosses an earlier configure
    // event): insist on what was asked. A window manager that keeps refusing wins
    // after a few rounds.
    const gint64 age = g_get_monotonic_time() - w->geometryRequestTime;
    if (age < kGeometryGraceUs && w->geometryRetries < kGeometryRetries) {
      ++w->geometryRetries;
      const int width = w->rect.right - w->rect.left;
      const int height = w->rect.bottom - w->rect.top;
      gtk_window_move(GTK_WINDOW(w->toplevel), w->rect.left, w->rect.top);
      gtk_window_resize(GTK_WINDOW(w->toplevel), width, height);
      if (GdkWindow* gw = gtk_widget_get_window(w->toplevel)) {
        gdk_window_move_resize(gw, w->rect.left, w->rect.top, width, height);
      }
      return FALSE;
    }
    w->geometryRequested = false;
    w->geometryRetries = 0;
  }
  if (SameRect(got, w->rect)) return FALSE;
  const bool moved = got.left != w->rect.left || got.top != w->rect.top;
  const bool sized = ev->width != w->rect.right - w->rect.left || ev->height != w->rect.bottom - w->rect.top;
  w->rect = got;
  if (!w->zoomed) w->normalRect = got;
  if (moved) {
    RECT proposal = got;  // moved by the user or the window manager: already there
    Send(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&proposal));
    if (w->destroyed) return FALSE;
  }
  if (sized) Send(w, WM_SIZE, w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(ev->width, ev->height));
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
  NativeWindow* w = Live(data);
  if (!w) return FALSE;
  // Only a window manager changes these states (we maximise by geometry ourselves):
  // follow it, so that IsZoomed and IsIconic tell the truth.
  if (ev->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    const bool zoomed = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (zoomed && !w->zoomed) w->normalRect = w->rect;
    w->zoomed = zoomed;
  }
  if (!(ev->changed_mask & GDK_WINDOW_STATE_ICONIFIED)) return FALSE;
  const bool iconic = (ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (iconic == w->iconic) return FALSE;  // our own request
  w->iconic = iconic;
  if (iconic) {
    HideOwnedWindows(w);
  } else {
    ShowOwnedWindows(w);
  }
  if (w->destroyed) return FALSE;
  const int width = w->rect.right - w->rect.left;
  const int height = w->rect.bottom - w->rect.top;
  Send(w, WM_SIZE, iconic ? SIZE_MINIMIZED : (w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED),
       iconic ? 0 : MAKELPARAM(width, height));
  return FALSE;
}

// Keys reach a top-level window before its focused native child: a disabled window
// (the owner of a modal dialog) keeps them from its edit fields too.
gboolean OnToplevelKey(GtkWidget*, GdkEventKey*, gpointer data) {
  NativeWindow* w = Live(data);
  return w && !w->enabled;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  if (NativeWindow* w = Live(data)) Send(w, WM_CLOSE);
  return TRUE;  // the handler decides; GTK never destroys the window itself
}

template <class F>
void Connect(GtkWidget* widget, const char* signal, F callback, NativeWindow* w) {
  g_signal_connect(widget, signal, G_CALLBACK(callback), w);
}

}  // namespace

void ConnectEvents(NativeWindow* w) {
  GtkWidget* c = w->canvas;
  Connect(c, "draw", &OnDraw, w);
  Connect(c, "button-press-event", &OnButtonPress, w);
  Connect(c, "button-release-event", &OnButtonRelease, w);
  Connect(c, "motion-notify-event", &OnMotion, w);
  Connect(c, "leave-notify-event", &OnLeave, w);
  Connect(c, "scroll-event", &OnScroll, w);
  Connect(c, "key-press-event", &OnKeyPress, w);
  Connect(c, "key-release-event", &OnKeyRelease, w);
  Connect(c, "focus-in-event", &OnFocusIn, w);
  Connect(c, "focus-out-event", &OnFocusOut, w);
  Connect(c, "realize", &OnRealize, w);
  if (GtkWidget* t = w->toplevel) {
    Connect(t, "configure-event", &OnConfigure, w);
    Connect(t, "window-state-event", &OnWindowState, w);
    Connect(t, "delete-event", &OnDelete, w);
    Connect(t, "key-press-event", &OnToplevelKey, w);
    Connect(t, "key-release-event", &OnToplevelKey, w);
    Connect(t, "notify::is-active", &OnActiveChanged, w);
  }
}

void DisconnectEvents(NativeWindow* w) {
  if (w->canvas) g_signal_handlers_disconnect_by_data(w->canvas, w);
  if (w->toplevel) g_signal_handlers_disconnect_by_data(w->toplevel, w);
}

}  // namespace win::detail
