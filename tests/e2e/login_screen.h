// The login form as a user sees it: where its controls are (from skin/login.xml, a
// 360 × 420 form) and the password login a student does by hand.
#pragma once

#include <string>

#include "e2e/desktop.h"

namespace e2e {

struct Point {
  int x, y;
};

namespace login_form {
inline constexpr const char* kClass = "loginDlgClass";
inline constexpr const char* kBackgroundClass = "loginBackDlgClass";
inline constexpr int kWidth = 360;
inline constexpr int kHeight = 420;
// Centres of the controls: the form's inset is 24 on both sides; rows from the top
// are the mode tabs (38), the account field (101), the password field (161), the two
// check boxes (219) and the login button (273).
inline constexpr Point kAccountTab{72, 54};
inline constexpr Point kSmsTab{192, 54};
inline constexpr Point kAccount{196, 123};
inline constexpr Point kPassword{196, 183};
inline constexpr Point kSavePassword{32, 229};
inline constexpr Point kAutoLogin{124, 229};
inline constexpr Point kLoginButton{180, 295};
// In SMS mode the password field narrows to 212 and "获取验证码" takes the rest of its row.
inline constexpr Point kGetCode{306, 183};
}  // namespace login_form

// Clicks into a field, selects what it holds and types text over it.
void ReplaceText(WindowRef form, Point field, const std::string& text);
// Fills the account form: account and password typed, "记住密码" left as it starts
// (on), "自动登录" ticked when autoLogin. The login button is the caller's click.
void FillPasswordForm(WindowRef form, const std::string& account, const std::string& password, bool autoLogin);
void ClickLogin(WindowRef form);

}  // namespace e2e
