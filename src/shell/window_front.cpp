// Restore, show, raise and focus a window.
#include "shell/window_front.h"

#include "win/window.h"

void BringWindowToFront(win::HWND hwnd) {
  if (!win::IsWindow(hwnd) || !win::GetNativeWindow(hwnd)) return;
  win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
  if (win::IsIconic(hwnd)) win::ShowWindow(hwnd, win::SW_RESTORE);
  // X11 has no thread input to attach: activation with the current server time is
  // what makes the request current enough to be honoured.
  win::SetForegroundWindow(hwnd);
  win::SetFocus(hwnd);
}
