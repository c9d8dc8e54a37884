// TitleShadowDlg: the decorative strip over the top edge of its owner (the login
// background window, and the main window).
#pragma once

#include "dui/window_impl_base.h"

// Used on the UI thread only. Its owner places it and deletes it.
class TitleShadowDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "titleShadowDlgClass";
  static constexpr int kHeight = 72;

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Utility; }
  std::string GetSkinFile() override { return "title_shadow_dlg.xml"; }
  std::string GetSkinFolder() override { return ""; }
};
