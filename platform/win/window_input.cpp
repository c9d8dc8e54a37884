// Focus, activation, mouse capture, cursors and key state of native windows.
#include <gdk/gdkx.h>

#include "win/native_window.h"
#include "win/ui_thread.h"

namespace win {
namespace detail {
namespace {

// Holds the capturing window as a handle rather than a pointer, so a destroyed owner shows up as a
// failed Find instead of a dangling pointer.
HWND& CaptureHandle() {
  static HWND capture = nullptr;
  return capture;
}

// True only while a gdk_seat_grab made by SetCapture is in force, so Ungrab never releases a grab
// it did not take.
bool& SeatGrabbed() {
  static bool grabbed = false;
  return grabbed;
}

// Follows parent handles while the window is a child; yields nullptr if a parent handle no longer
// resolves.
NativeWindow* TopOf(NativeWindow* w) {
  while (w && w->child) w = Find(w->parent);
  return w;
}

// Null when there is no display or seat; GetCursorPos then fails and GetKeyState reports keyboard
// modifiers only.
GdkDevice* Pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

void Ungrab() {
  if (!SeatGrabbed()) return;
  SeatGrabbed() = false;
  if (GdkDisplay* display = gdk_display_get_default()) gdk_seat_ungrab(gdk_display_get_default_seat(display));
}

// Maps cursor ids to freedesktop cursor names; any id not listed here falls back to "default".
const char* CursorName(int id) {
  switch (id) {
    case IDC_IBEAM:
      return "text";
    case IDC_WAIT:
      return "wait";
    case IDC_CROSS:
      return "crosshair";
    case IDC_SIZENWSE:
      return "nwse-resize";
    case IDC_SIZENESW:
      return "nesw-resize";
    case IDC_SIZEWE:
      return "ew-resize";
    case IDC_SIZENS:
      return "ns-resize";
    case IDC_SIZEALL:
      return "move";
    case IDC_NO:
      return "not-allowed";
    case IDC_HAND:
      return "pointer";
    default:
      return "default";
  }
}

}  // namespace

// Forgets the handle once it no longer resolves, so a capture owner that was destroyed reads as no
// capture at all.
NativeWindow* CaptureWindow() {
  NativeWindow* w = Find(CaptureHandle());
  if (!w) CaptureHandle() = nullptr;
  return w;
}

// Acts only if hwnd holds the capture, and sends no WM_CAPTURECHANGED, unlike ReleaseCapture.
void DropCapture(HWND hwnd) {
  if (CaptureHandle() != hwnd) return;
  CaptureHandle() = nullptr;
  Ungrab();
}

}  // namespace detail

using detail::Find;
using detail::NativeWindow;

bool SetForegroundWindow(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  // Focus and stacking act on the top-level window, so passing a child activates the window that
  // contains it.
  NativeWindow* w = detail::TopOf(Find(hwnd));
  if (!w || !w->visible || w->iconic) return false;
  GdkWindow* gw = gtk_widget_get_window(w->toplevel);
  // An unrealised or unmapped top-level cannot take focus, so the call reports failure.
  if (!gw || !gtk_widget_get_mapped(w->toplevel)) return false;
  gdk_window_focus(gw, detail::ServerTime(w));
  detail::RestackAbove(w);
  return true;
}

HWND GetForegroundWindow() {
  QALM_CHECK_UI_THREAD();
  // If more than one top-level reports active, the first in AllWindows order wins.
  for (NativeWindow* w : detail::AllWindows()) {
    if (w->toplevel && gtk_window_is_active(GTK_WINDOW(w->toplevel))) return w->hwnd;
  }
  return nullptr;
}

HWND GetFocus() {
  QALM_CHECK_UI_THREAD();
  NativeWindow* active = Find(GetForegroundWindow());
  if (!active) return nullptr;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(active->toplevel));
  // A focused widget that belongs to none of our windows falls back to the active top-level
  // itself.
  HWND owner = focus ? WindowFromWidget(focus) : nullptr;
  return owner ? owner : active->hwnd;
}

HWND SetFocus(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return nullptr;
  const HWND previous = GetFocus();
  NativeWindow* top = detail::TopOf(w);
  // Activating the top-level may send messages whose handler destroys w, hence the destroyed check
  // before grabbing focus.
  if (top && !gtk_window_is_active(GTK_WINDOW(top->toplevel))) SetForegroundWindow(top->hwnd);
  if (!w->destroyed) gtk_widget_grab_focus(w->canvas);
  return previous;
}

bool EnableWindow(HWND hwnd, bool enable) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled != enable) {
    w->enabled = enable;
    detail::Send(w, WM_ENABLE, enable ? 1 : 0, 0);
  }
  // Win32 style, the previous disabled state is returned: disabling an enabled window returns
  // false and sends WM_ENABLE with 0.
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  return w && w->enabled;
}

HWND SetCapture(HWND hwnd) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return nullptr;
  const HWND previous = detail::CaptureHandle();
  if (previous == hwnd) return previous;
  detail::Ungrab();
  // The new handle is recorded before the old owner hears WM_CAPTURECHANGED, so GetCapture already
  // names the new window inside that handler.
  detail::CaptureHandle() = hwnd;
  if (NativeWindow* old = Find(previous)) detail::Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  // The handler may have moved or released the capture, or destroyed w; then no grab is taken.
  if (detail::CaptureHandle() != hwnd || w->destroyed) return previous;
  GdkWindow* gw = gtk_widget_get_window(w->canvas);
  // A canvas that cannot be viewed gets the capture without a seat grab, and SeatGrabbed stays
  // false.
  if (gw && gdk_window_is_viewable(gw)) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gw));
    // Owner events: our other windows still see the pointer (and redirect it here);
    // only what happens outside them is reported to the capturing canvas.
    if (gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE, nullptr, nullptr, nullptr, nullptr) ==
        GDK_GRAB_SUCCESS) {
      detail::SeatGrabbed() = true;
    }
  }
  return previous;
}

bool ReleaseCapture() {
  QALM_CHECK_UI_THREAD();
  const HWND previous = detail::CaptureHandle();
  if (!previous) return true;
  detail::CaptureHandle() = nullptr;
  detail::Ungrab();
  // The old owner is told with lParam 0, meaning that no window holds the capture now.
  if (NativeWindow* old = Find(previous)) detail::Send(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = detail::CaptureWindow();
  return w ? w->hwnd : nullptr;
}

bool SetWindowCursor(HWND hwnd, int cursorId) {
  QALM_CHECK_UI_THREAD();
  NativeWindow* w = Find(hwnd);
  if (!w) return false;
  // The id is stored first so that the canvas's realize handler can apply it later.
  w->cursorId = cursorId;
  GdkWindow* gw = gtk_widget_get_window(w->canvas);
  if (!gw) return true;  // applied when the canvas is realised
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gw), detail::CursorName(cursorId));
  gdk_window_set_cursor(gw, cursor);
  // gdk_window_set_cursor keeps its own reference, so ours is dropped here.
  if (cursor) g_object_unref(cursor);
  return true;
}

bool GetCursorPos(POINT* point) {
  QALM_CHECK_UI_THREAD();
  GdkDevice* pointer = detail::Pointer();
  if (!pointer || !point) return false;
  gdk_device_get_position(pointer, nullptr, &point->x, &point->y);
  return true;
}

short GetKeyState(int vk) {
  QALM_CHECK_UI_THREAD();
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  // Keyboard modifiers and pointer buttons are merged into one mask; for example, Shift held with
  // the left button makes both VK_SHIFT and VK_LBUTTON report down.
  guint state = gdk_keymap_get_modifier_state(keymap);
  if (GdkDevice* pointer = detail::Pointer()) {
    GdkModifierType buttons;
    gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &buttons);
    state |= buttons;
  }
  constexpr short kDown = static_cast<short>(0x8000);
  auto down = [&](guint mask) { return (state & mask) ? kDown : short{0}; };
  switch (vk) {
    case VK_SHIFT:
    // Left and right variants share one GDK mask, so the two sides cannot be told apart.
    case VK_LSHIFT:
    case VK_RSHIFT:
      return down(GDK_SHIFT_MASK);
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
      return down(GDK_CONTROL_MASK);
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      return down(GDK_MOD1_MASK);
    case VK_LBUTTON:
      return down(GDK_BUTTON1_MASK);
    case VK_MBUTTON:
      return down(GDK_BUTTON2_MASK);
    case VK_RBUTTON:
      return down(GDK_BUTTON3_MASK);
    case VK_CAPITAL:
      // The lock keys report their toggle bit, 1, rather than the 0x8000 down bit.
      return gdk_keymap_get_caps_lock_state(keymap) ? 1 : 0;
    case VK_NUMLOCK:
      return gdk_keymap_get_num_lock_state(keymap) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace win
