// LoginMidDlg: the decorative centre panel of the login screen, owner of the form.
#pragma once

#include "dui/window_impl_base.h"

// Used on the UI thread only. Owned by LoginBackDlg.
class LoginMidDlg : public dui::WindowImplBase {
 public:
  static constexpr const char* kClassName = "loginMidDlgClass";

 protected:
  std::string GetWindowClassName() const override { return kClassName; }
  win::WindowType GetWindowType() const override { return win::WindowType::Utility; }
  std::string GetSkinFile() override { return "login_mid.xml"; }
  std::string GetSkinFolder() override { return ""; }
};
