// Internal to the window layer: the state of one native window and the helpers its
// source files share. UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "win/window.h"

namespace win::detail {

class RemoteListener;

// One window. Owned by the window table; kept alive until the loop is idle after
// DestroyWindow, so that a GTK signal already running for it can still check
// `destroyed` instead of touching freed memory.
struct NativeWindow {
  NativeWindow();
  ~NativeWindow();

  HWND hwnd = nullptr;
  MessageHandler* handler = nullptr;
  std::string className;
  std::string title;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  HWND parent = nullptr;
  bool child = false;  // WS_CHILD: a canvas inside the parent's canvas

  GtkWidget* toplevel = nullptr;  // the GtkWindow; null for a child
  GtkWidget* canvas = nullptr;

  RECT rect;        // top-level: screen; child: parent client coordinates
  RECT normalRect;  // the rectangle to go back to from maximised
  // Set while a placement asked of the X server (rect) has not been reported back.
  bool geometryRequested = false;
  gint64 geometryRequestTime = 0;  // monotonic microseconds
  int geometryRetries = 0;

  bool visible = false;
  bool hiddenByOwner = false;  // taken off the screen while its owner is minimised
  bool iconic = false;
  bool zoomed = false;
  bool topmost = false;
  bool enabled = true;
  bool destroying = false;
  bool destroyed = false;

  // Double-click detection (Win32 order: down, up, dblclk, up).
  guint32 lastPressTime = 0;
  guint lastPressButton = 0;
  double lastPressX = 0;
  double lastPressY = 0;
  bool lastPressWasDouble = false;
  guint lastKeyDown = 0;  // hardware keycode of the last press, for the repeat bit

  int cursorId = IDC_ARROW;
  MINMAXINFO minMax;  // last answer to WM_GETMINMAXINFO
  bool hintsSet = false;
  POINT hintMin;
  POINT hintMax;

  std::unique_ptr<RemoteListener> listener;
};

// The live window of a handle, or null (unknown, remote or destroyed).
NativeWindow* Find(HWND hwnd);
// Every live window, in creation order.
std::vector<NativeWindow*> AllWindows();
// Sends to the window's handler; 0 once the window is gone.
LRESULT Send(NativeWindow* w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// The GtkFixed subclass used as canvas: it asks for no size of its own, so
// children placed in it never make the window grow.
GtkWidget* NewCanvas();

void ConnectEvents(NativeWindow* w);
void DisconnectEvents(NativeWindow* w);

// Asks the handler for its size limits (WM_GETMINMAXINFO) and applies them as
// GTK geometry hints.
MINMAXINFO QueryMinMax(NativeWindow* w);
// Clamps a size to the last limits.
void ClampSize(const NativeWindow* w, int* width, int* height);
// Moves and sizes the window, sending WM_MOVING and WM_SIZE (sizeKind) for what changed.
void ApplyGeometry(NativeWindow* w, RECT target, WPARAM sizeKind, bool notifySameSize = false);
// Screen position of the client origin.
POINT ClientOrigin(const NativeWindow* w);
// After w was raised: puts the windows it owns back above it, then the topmost
// windows above everything, as Win32 keeps them (a window manager does this through
// the transient and keep-above hints; without one nobody else would).
void RestackAbove(NativeWindow* w);
// A timestamp of the X server, for focus requests that must not be refused as stale.
guint32 ServerTime(NativeWindow* w);
bool HasWindowManager();

// An owner's minimise hides the windows it owns (WM_SHOWWINDOW 0, SW_PARENTCLOSING)
// and its restore shows them again (WM_SHOWWINDOW 1, SW_PARENTOPENING), as on Win32.
void HideOwnedWindows(NativeWindow* owner);
void ShowOwnedWindows(NativeWindow* owner);

// Called by DestroyWindow.
void DropHotKeys(HWND hwnd);
void DropCapture(HWND hwnd);
// The capture window, if any, for pointer events.
NativeWindow* CaptureWindow();

// Starts listening for other processes when the window is a top-level one with a class name.
void UpdateRemoteListener(NativeWindow* w);

// The program's X11 class of every top-level window, so a desktop groups them under
// its entry: WM_CLASS instance = the window class name (else "qalm"), class "qalm".
inline constexpr char kProgramWmClass[] = "qalm";
void SetWmClassOnRealize(GtkWidget* toplevel, const std::string& className);

}  // namespace win::detail
