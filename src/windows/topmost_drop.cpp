/*
 * Turns a top-most window back into an ordinary one shortly after a WM_DROP_TOPMOST_LATER request.
 * The request arms a timer, and that timer's WM_TIMER kills it and clears the top-most state. Both
 * handlers return false for other messages.
 */
#include "windows/topmost_drop.h"

#include "win/message.h"
#include "win/window.h"
#include "windows/window_ids.h"

namespace {
constexpr win::UINT kDropTopmostDelayMs = 200;
}

void DropTopmostLater(win::HWND hwnd) { win::SetTimer(hwnd, TIMER_DROP_TOPMOST, kDropTopmostDelayMs); }

bool OnDropTopmostTimer(win::HWND hwnd, win::UINT uMsg, win::WPARAM wParam) {
  if (uMsg != win::WM_TIMER || wParam != TIMER_DROP_TOPMOST) return false;
  // Killed before anything else, so the timer fires only once per request.
  win::KillTimer(hwnd, TIMER_DROP_TOPMOST);
  // SWP_NOMOVE and SWP_NOSIZE make the zero position and size ignored, so only the z-order
  // changes.
  win::SetWindowPos(hwnd, win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  return true;
}

bool OnDropTopmostRequest(win::HWND hwnd, win::UINT uMsg) {
  if (uMsg != WM_DROP_TOPMOST_LATER) return false;
  DropTopmostLater(hwnd);
  return true;
}
