// The kind of a top-level window as the desktop sees it (_NET_WM_WINDOW_TYPE): menus,
// tool tips, tips and tool windows are told apart from normal windows.
#pragma once

#include <cstdint>

namespace win {

enum class WindowType { Normal, Dialog, Utility, PopupMenu, DropdownMenu, Tooltip, Notification };

// The type a window gets when its creator names none: a tool window (WS_EX_TOOLWINDOW)
// is a utility, any other window normal.
WindowType DefaultWindowType(uint32_t exStyle);

}  // namespace win
