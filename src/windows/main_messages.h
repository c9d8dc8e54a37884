// Messages, timers and hot keys of the main window (program messages count from
// WM_USER + 1). Messages owned by other parts of the window are listed so the
// message table routes them.
#pragma once

#include "win/types.h"

// The tray icon's callback: lParam WM_LBUTTONUP toggles the window, WM_RBUTTONUP opens the menu.
inline constexpr win::UINT WM_MAINDLG_TRAY = 1025;
// A tray menu item was chosen; the payload is the item's name.
inline constexpr win::UINT WM_MAINDLG_MENU = 1027;
inline constexpr win::UINT WM_MAINDLG_AVATAR = 1036;
// A second start of the program asks this window to the front.
inline constexpr win::UINT WM_MAINDLG_ACTIVATE = 1057;
inline constexpr win::UINT WM_MAINDLG_AVATAR_DEFAULT = 1072;
inline constexpr win::UINT WM_MAINDLG_BULK_VIDEO_DONE = 1074;
inline constexpr win::UINT WM_MAINDLG_BULK_DOC_DONE = 1075;
// WM_HOTKEY id of Shift+Ctrl+Alt+O: the embedded browser's developer tools.
inline constexpr int HOTKEY_DEVTOOLS = 1027;
// Icon resource of the tray icon.
inline constexpr int kTrayIconResource = 107;
