// The main window's notification-area icon, its pop-up menu ("menu.xml", built with
// the main window's paint manager) and the About window the menu opens. Used on the
// UI thread only.
#pragma once

#include <string>

#include "dui/paint_manager.h"
#include "dui/tray_icon.h"

class MainTray {
 public:
  static constexpr const char* kAboutTitle = "关于岚禾网校";
  static constexpr int kMenuLift = 50;  // the menu opens this far above the cursor

  // Shows the icon; clicks arrive at the main window as callbackMessage.
  void Create(win::HWND mainWindow, win::UINT callbackMessage);
  void Remove() { icon_.DeleteTrayIcon(); }
  const dui::CTrayIcon& Icon() const { return icon_; }

  // The menu at the cursor, lifted by kMenuLift; a menu already open is closed first.
  void OpenMenu(dui::CPaintManagerUI* mainManager, win::UINT clickMessage);
  // The About window: the open one is raised (and told to drop "topmost" later),
  // else a new one is made. Returns its handle.
  static win::HWND ShowAbout();

 private:
  dui::CTrayIcon icon_;
};
