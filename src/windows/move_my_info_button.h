// MoveMyInfoButton: the title-bar avatar of the main window. Hovering it shows the
// MyInfoDlg popup below it; leaving hides the popup unless the pointer went into it.
#pragma once

#include <memory>

#include "windows/head_ui.h"
#include "windows/my_info_dlg.h"

// Used on the UI thread only. Made by the main window's CreateControl for the skin
// name "MoveMyInfoButton"; it owns its popup.
class MoveMyInfoButton : public CHeadUI {
 public:
  static constexpr int kPopupWidth = 267;
  static constexpr int kPopupHeight = 178;

  // Creates the hidden popup owned by mainWindow.
  MoveMyInfoButton(win::HWND mainWindow, MyInfoHost* host);
  ~MoveMyInfoButton() override;

  MyInfoDlg* GetPopup() const { return m_popup.get(); }
  bool IsHovered() const { return m_bHover; }

  void DoEvent(dui::TEventUI& event) override;

 private:
  win::HWND m_main;
  std::unique_ptr<MyInfoDlg> m_popup;
  bool m_bHover = false;
};
