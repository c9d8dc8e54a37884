// The kind of a top-level window as the desktop sees it (_NET_WM_WINDOW_TYPE): menus,
// tool tips, tips and tool windows are told apart from the program's normal windows.
#pragma once

#include <cstdint>
#include <string>

namespace win {

enum class WindowType { Normal, Dialog, Utility, PopupMenu, DropdownMenu, Tooltip, Notification };

// The type of a window of the given class and styles: the program's own popups and
// companions by their class name, any other tool window (WS_EX_TOOLWINDOW) a utility.
WindowType WindowTypeFor(const std::string& className, uint32_t style, uint32_t exStyle);

}  // namespace win
