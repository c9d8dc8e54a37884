// XTest synthesises events at the server, so they travel the same path as a user's.
#include "gui_input.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <thread>

#include "win/message.h"
#include "win/window.h"

namespace guitest {
namespace {

// The X connection behind GDK's default display, so XTest events reach the same server GTK draws
// on.
Display* Dpy() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// XFlush only sends the queued requests; the short Settle gives the server time to deliver the
// events and GTK time to handle them.
void Flush() {
  XFlush(Dpy());
  Settle(std::chrono::milliseconds(30));
}

}  // namespace

// Between checks it drains every ready GLib source and the window layer's own queue, then sleeps 5
// ms; after the deadline pred is asked once more, so a change that lands at the last moment still
// counts.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return pred();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    win::PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Pumps the same way as WaitFor, but always for the full time.
void Settle(std::chrono::milliseconds time) {
  auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    win::PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void MoveTo(int x, int y) {
  // Screen -1 means the pointer's current screen; CurrentTime lets the server stamp the event.
  XTestFakeMotionEvent(Dpy(), -1, x, y, CurrentTime);
  Flush();
}

void PressButton(int button) {
  XTestFakeButtonEvent(Dpy(), button, True, CurrentTime);
  Flush();
}

void ReleaseButton(int button) {
  XTestFakeButtonEvent(Dpy(), button, False, CurrentTime);
  Flush();
}

void Click(int x, int y, int button) {
  MoveTo(x, y);
  PressButton(button);
  ReleaseButton(button);
}

// Both clicks are sent before a single flush so they arrive back to back, inside the double-click
// interval.
void DoubleClick(int x, int y) {
  MoveTo(x, y);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(Dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(Dpy(), 1, False, CurrentTime);
  }
  Flush();
}

void Wheel(int x, int y, int notches) {
  MoveTo(x, y);
  // X button 4 scrolls up and 5 down, one press and release per notch; -3 sends button 4 three
  // times, and 0 only moves the pointer.
  int button = notches > 0 ? 5 : 4;
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(Dpy(), button, True, CurrentTime);
    XTestFakeButtonEvent(Dpy(), button, False, CurrentTime);
  }
  Flush();
}

static void SendKeysym(KeySym sym) {
  Display* d = Dpy();
  KeyCode code = XKeysymToKeycode(d, sym);
  bool remapped = false;
  int min = 0, max = 0;
  if (code == 0) {
    // Borrow the highest key code for a character the keyboard map lacks.
    XDisplayKeycodes(d, &min, &max);
    // The same keysym goes into both columns, so the key types it with or without Shift; XSync
    // waits until the server has the new map before keys are sent.
    code = static_cast<KeyCode>(max - 1);
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(d, code, 2, syms, 1);
    XSync(d, False);
    Settle(std::chrono::milliseconds(50));
    remapped = true;
  }
  bool shift = false;
  if (!remapped) {
    KeySym lower = 0, upper = 0;
    XConvertCase(sym, &lower, &upper);
    // Shift is held when sym is an upper-case letter or when the key's unshifted level gives
    // another keysym, as for '!' on a key whose base level is '1'.
    shift = (sym != lower) || XkbKeycodeToKeysym(d, code, 0, 0) != sym;
  }
  KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  Flush();
  // The borrowed code goes back to NoSymbol only after the key events have been flushed.
  if (remapped) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, code, 2, none, 1);
    XSync(d, False);
  }
}

void TypeText(const std::string& text) {
  const char* p = text.c_str();
  while (*p) {
    gunichar ch = g_utf8_get_char(p);
    p = g_utf8_next_char(p);
    // Latin-1 code points are keysyms of the same value; others use the Unicode keysym range, so
    // 'é' (0xE9) stays 0xE9 and '€' (0x20AC) becomes 0x010020AC.
    KeySym sym = ch < 0x100 ? static_cast<KeySym>(ch) : static_cast<KeySym>(0x01000000 | ch);
    if (ch == ' ') sym = XK_space;
    SendKeysym(sym);
  }
}

void PressKey(const std::string& keysymName) { SendKeysym(XStringToKeysym(keysymName.c_str())); }

// Settles first so pending paints reach the screen, then reads the native window's whole area;
// null while either the canvas or the GDK window is missing.
GdkPixbuf* Grab(win::HWND hwnd) {
  Settle(std::chrono::milliseconds(100));
  GtkWidget* canvas = win::GetCanvas(hwnd);
  GdkWindow* gw = gtk_widget_get_window(win::GetNativeWindow(hwnd));
  if (!canvas || !gw) return nullptr;
  return gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
}

unsigned PixelAt(GdkPixbuf* pixbuf, int x, int y) {
  if (!pixbuf || x < 0 || y < 0 || x >= gdk_pixbuf_get_width(pixbuf) || y >= gdk_pixbuf_get_height(pixbuf)) {
    // 0xFFFFFFFF stands for no picture or a point outside it; a real pixel fits in 24 bits and
    // never equals it.
    return 0xFFFFFFFFu;
  }
  const guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* px = row + x * gdk_pixbuf_get_n_channels(pixbuf);
  // Only the first three channels count, in red, green, blue order; any alpha byte is ignored.
  return (unsigned(px[0]) << 16) | (unsigned(px[1]) << 8) | px[2];
}

std::string SavePng(GdkPixbuf* pixbuf, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(QALM_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  std::string path = (dir / (name + ".png")).string();
  // The path is returned even when pixbuf is null or the save fails.
  if (pixbuf) gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
  return path;
}

}  // namespace guitest
