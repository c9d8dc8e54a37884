// Timer and message ids of the small dialogs (program messages count from WM_USER + 1).
#pragma once

#include "win/types.h"

// One-shot timer that drops the topmost state of the about and tree windows.
inline constexpr win::UINT_PTR TIMER_DROP_TOPMOST = 1061;
// Posted to the about and tree windows after a sender made them topmost.
inline constexpr win::UINT WM_DROP_TOPMOST_LATER = 1062;
// The tip's one-second timer.
inline constexpr win::UINT_PTR TIMER_TIP_CLOSE = 1058;
// Tree panel → its parent: lParam is the panel's width.
inline constexpr win::UINT WM_MAINDLG_TREE_WIDTH = 1069;
