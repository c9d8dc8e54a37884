// Messages and timers of the player window and its two bars. 1031 to 1034 and 1059
// go from the title bar to the player window; the rest are the window's own.
#pragma once

#include "win/types.h"

constexpr win::UINT WM_PLAYER_MINIMIZE = 1031;
constexpr win::UINT WM_PLAYER_MAXIMIZE = 1032;
constexpr win::UINT WM_PLAYER_CLOSE = 1033;  // report the progress, then close
constexpr win::UINT WM_PLAYER_RESTORE = 1034;
constexpr win::UINT WM_PLAYER_MOVE = 1059;  // wParam, lParam: new left and top (screen)

// The play auth arrived (payload: std::string, empty when the request failed).
constexpr win::UINT WM_PLAYER_AUTH_READY = 1544;
// The progress report ended; wParam 1 when the server took it.
constexpr win::UINT WM_PLAYER_REPORTED = 1545;
// The wrapper has been destroyed off the UI thread: the window may go.
constexpr win::UINT WM_PLAYER_RELEASED = 1546;
// How long the window waits for the progress report before it closes anyway.
constexpr win::UINT_PTR TIMER_PLAYER_REPORT_WAIT = 1547;
constexpr win::UINT kReportWaitMs = 3000;
