/*
 * Manages the main window's tray icon, its pop-up menu and the About window. Create must run
 * before the icon can send callbackMessage. OpenMenu and ShowAbout do not depend on it, and
 * ShowAbout is static, so it needs no instance.
 */
#include "windows/main_tray.h"

#include "dui/menu_wnd.h"
#include "shell/log.h"
#include "win/window.h"
#include "windows/about_dlg.h"
#include "windows/main_messages.h"
#include "windows/window_ids.h"

void MainTray::Create(win::HWND mainWindow, win::UINT callbackMessage) {
  if (!icon_.CreateTrayIcon(mainWindow, kTrayIconResource, "岚禾网校", callbackMessage))
    LogError("MainDlg: the tray icon cannot be created");
}

void MainTray::OpenMenu(dui::CPaintManagerUI* mainManager, win::UINT clickMessage) {
  // Closing the active menu first means a repeated click replaces the open menu instead of
  // stacking a second one.
  dui::CMenuWnd::CloseActiveMenu();
  win::POINT pt{};
  win::GetCursorPos(&pt);
  pt.y -= kMenuLift;
  if (!dui::CMenuWnd::CreateMenu(mainManager, "menu.xml", pt, dui::eMenuAlignment_Left | dui::eMenuAlignment_Top,
                                 clickMessage))
    LogError("MainDlg: the tray menu cannot be opened");
}

win::HWND MainTray::ShowAbout() {
  // The window is matched on both class and title. HWND_TOPMOST brings it over other windows, and
  // the posted message is left for the window itself to handle afterwards.
  if (win::HWND open = win::FindWindow(AboutDlg::kClassName, kAboutTitle)) {
    win::SetWindowPos(open, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_SHOWWINDOW);
    win::ShowWindow(open, win::SW_SHOW);
    win::PostMessage(open, WM_DROP_TOPMOST_LATER);
    return open;
  }
  auto* about = new AboutDlg;
  win::HWND hwnd = about->Create(nullptr, kAboutTitle, win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 416, 556);
  if (!hwnd) {
    LogError("MainDlg: the about window cannot be created");
    return nullptr;
  }
  about->CenterWindow();
  about->ShowWindow(true, true);
  win::SetWindowPos(hwnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  return hwnd;
}
