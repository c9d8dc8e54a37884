// Window messages that the browser control posts to its host window.
#pragma once

#include "win/types.h"

namespace cef {

// wParam = browser identifier, lParam 0: a browser was created and its calls registered.
constexpr win::UINT WM_MAINDLG_BROWSER_ID = win::WM_USER + 13;  // 1037
// wParam 0, lParam 0: a frame finished loading.
constexpr win::UINT WM_BROWSER_LOAD_END = win::WM_USER + 15;  // 1039

}  // namespace cef
