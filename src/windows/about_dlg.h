// The About window: the school's name and the program's version. It deletes itself
// when closed. Used on the UI thread only.
#pragma once

#include "dui/label.h"
#include "dui/window_impl_base.h"

class AboutDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "aboutDlgClass";

  // The version line, e.g. "岚禾网校:1.1.10.55版本".
  static std::string VersionLine();

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Dialog; }
  win::LRESULT HandleMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnFinalMessage(win::HWND hWnd) override;
  void InitWindow() override;
  std::string GetSkinFile() override { return "about_dlg.xml"; }
  win::LRESULT HandleCustomMessage(win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;
  std::string GetSkinFolder() override { return ""; }

 private:
  dui::CLabelUI* m_lbVersion = nullptr;
};
