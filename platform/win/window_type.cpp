// Which _NET_WM_WINDOW_TYPE a top-level window gets, from its class name and styles.
#include "win/window_type.h"

#include <utility>

#include "win/window.h"

namespace win {

WindowType WindowTypeFor(const std::string& className, uint32_t /*style*/, uint32_t exStyle) {
  // The class names are the windows' own (WM_CLASS instance); a taskbar or window
  // manager places and focuses each kind as it expects.
  static const std::pair<const char*, WindowType> kByClass[] = {
      {"menuWndClass", WindowType::PopupMenu},
      {"comboWndClass", WindowType::DropdownMenu},
      {"myInfoDlgClass", WindowType::DropdownMenu},  // the personal popup under the avatar
      {"toolTipWndClass", WindowType::Tooltip},
      {"MessageBoxDlgClass", WindowType::Notification},  // the passing tip over a window
      {"videoTitleDlgClass", WindowType::Utility},  // the player's title bar
      {"localMediaPlayerControlWndClass", WindowType::Utility},  // the player's control bar
      {"titleShadowDlgClass", WindowType::Utility},  // the main window's companions
      {"leftTreeDlgClass", WindowType::Utility},
      {"loginMidDlgClass", WindowType::Utility},  // the login screen's centre panel
      {"aboutDlgClass", WindowType::Dialog},
      {"DownloadPathSetDlgClass", WindowType::Dialog},
  };
  for (const auto& [name, type] : kByClass)
    if (className == name) return type;
  return (exStyle & WS_EX_TOOLWINDOW) ? WindowType::Utility : WindowType::Normal;
}

}  // namespace win
